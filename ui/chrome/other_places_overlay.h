#pragma once

#include <QFrame>
#include <QList>

class QPushButton;
class QVBoxLayout;

namespace chrome {

class CaptionButton;

// The card of the places beyond the summary card, on a background that covers the whole window, made
// hidden: a header with its title and a close button, the rows the window puts in `rows()`, and "Tutup".
// Looks and behaves as the settings card does.
class OtherPlacesOverlay final : public QFrame {
    Q_OBJECT

public:
    static constexpr int CARD_WIDTH = 528;

    explicit OtherPlacesOverlay(QWidget* parent);

    QFrame* card() const { return _card; }
    CaptionButton* close_button() const { return _close; }
    QPushButton* done_button() const { return _done; }
    // Where the window puts the rows, top to bottom.
    QVBoxLayout* rows() const { return _rows; }
    // A control of a row, in reading order: Tab goes round them between the close button and "Tutup".
    void add_to_focus_chain(QWidget* control) { _controls.push_back(control); }
    // The card's controls in reading order, the ones Tab goes round while the card is open.
    QList<QWidget*> focus_chain() const;

signals:
    void close_requested();

private:
    QFrame* _card = nullptr;
    CaptionButton* _close = nullptr;
    QPushButton* _done = nullptr;
    QVBoxLayout* _rows = nullptr;
    QList<QWidget*> _controls;
};

// The button of a shown-only row, which asks Windows to open its own page for it; styled like the card's
// "Tutup", outlined rather than filled, so the card keeps one main action.
QPushButton* make_card_link_button(const QString& caption, QWidget* parent = nullptr);

} // namespace chrome
