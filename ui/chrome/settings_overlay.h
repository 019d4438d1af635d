#pragma once

#include <QCheckBox>
#include <QList>

#include "card_overlay.h"

namespace chrome {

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
class SettingsOverlay final : public CardOverlay {
    Q_OBJECT

public:
    SettingsOverlay(bool startup_on, QWidget* parent);

    QCheckBox* startup_box() const { return _startup; }
    // The card's controls in reading order, the ones Tab goes round while the card is open.
    QList<QWidget*> focus_chain() const;

signals:
    void startup_toggled(bool on);

private:
    CardCheckBox* _startup = nullptr;
};

} // namespace chrome
