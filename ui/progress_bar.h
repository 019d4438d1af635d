#pragma once

#include <QWidget>

namespace ui {

// A thin rounded bar from 0 to 1: track TRACK, fill CYAN.
class ProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ProgressBar)

    double value() const { return _value; }
    void set_value(double value); // clamped to [0, 1]

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _value = 0.0;
};

} // namespace ui
