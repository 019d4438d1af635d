#include "place_text.h"

#include <QStringList>

#include "utf8_text.h"

QString place_tooltip(const junk::Place& place) {
    QStringList lines;
    switch (place.state) {
    case junk::PlaceState::found:
        break;
    case junk::PlaceState::missing:
        lines << QStringLiteral("Lokasi tidak ditemukan");
        break;
    case junk::PlaceState::refused:
        lines << QStringLiteral("Lokasi tidak aman, dilewati");
        break;
    case junk::PlaceState::shared:
        lines << QStringLiteral("Sama dengan %1").arg(text_of(place.shared_with));
        break;
    }
    for (const std::string& folder : place.folders)
        lines << text_of(folder);
    return lines.join(u'\n');
}
