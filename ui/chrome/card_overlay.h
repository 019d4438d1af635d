#pragma once

#include <QFrame>

class QPushButton;
class QVBoxLayout;

namespace chrome {

class CaptionButton;

// A card over a background that covers the whole window, made hidden: a header with its title and a close
// button, the body a card puts in `body()`, and "Tutup" below it (`end_body`). The settings card and the card
// of other places are built on it, so they look and close alike. `name` names the frames for their style
// sheets ("{name}_overlay", "{name}_card", "{name}_done").
class CardOverlay : public QFrame {
    Q_OBJECT

public:
    QFrame* card() const { return _card; }
    CaptionButton* close_button() const { return _close; }
    QPushButton* done_button() const { return _done; }

signals:
    void close_requested();

protected:
    // `close_name`: the close button's accessible name, never "Tutup" alone, which is the window's own close
    // button and the card's "Tutup" button.
    CardOverlay(const char* name, const QString& title, const QString& close_name, QWidget* parent);

    // Between the header and "Tutup", no margins and no spacing of its own until the card sets them.
    QVBoxLayout* body() const { return _body; }
    // Puts "Tutup" below the body, once: called when the card's own controls are made, so they come first
    // among the card's children, the order an accessibility tree reads.
    void end_body();

private:
    QFrame* _card = nullptr;
    CaptionButton* _close = nullptr;
    QPushButton* _done = nullptr;
    QVBoxLayout* _body = nullptr;
    QString _done_name; // "Tutup"'s object name, which its style sheet names
};

} // namespace chrome
