#pragma once

#include <QCheckBox>

namespace ui {

// A row's check box without text: a 19 × 19 rounded box in a 24-pixel-wide widget, painted
// here so the radius, border and mark colours hold under every style.
class CheckBox final : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CheckBox)

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QRect box_area() const; // the drawn box, in the widget's coordinates

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace ui
