#pragma once

#include <QCheckBox>
#include <QFrame>

class QPushButton;

namespace chrome {

class CaptionButton;

// The start-with-Windows box: 22 × 22, cyan when checked, drawn here so the mark takes the palette's colour.
class CardCheckBox final : public QCheckBox {
    Q_OBJECT

public:
    CardCheckBox(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// The settings card on a background that covers the whole window; made hidden.
class SettingsOverlay final : public QFrame {
    Q_OBJECT

public:
    SettingsOverlay(bool startup_on, QWidget* parent);

    QFrame* card() const { return _card; }
    CaptionButton* close_button() const { return _close; }
    QPushButton* done_button() const { return _done; }
    QCheckBox* startup_box() const { return _startup; }
    // The card's controls in reading order, the ones Tab goes round while the card is open.
    QList<QWidget*> focus_chain() const;

signals:
    void close_requested();
    void startup_toggled(bool on);

private:
    QFrame* _card = nullptr;
    CaptionButton* _close = nullptr;
    QPushButton* _done = nullptr;
    CardCheckBox* _startup = nullptr;
};

} // namespace chrome
