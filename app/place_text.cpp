#include "place_text.h"

#include <QStringList>

namespace {

QString text_of(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

QString place_tooltip(const junk::Place& place)
{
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
        lines << QString::fromStdString(folder);
    return lines.join(u'\n');
}
