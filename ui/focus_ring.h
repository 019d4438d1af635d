#pragma once

#include <map>

#include <QPointer>
#include <QWidget>

namespace ui {

// Keyboard use of the window: a CYAN ring around the widget that the keyboard gave focus to, drawn over
// the window so that a CYAN button gets it around its edge, and Enter pressing a button as Space does.
// Focus that comes from the mouse or from the window's activation shows no ring until a key is pressed,
// as Windows hides focus cues until the keyboard is used; unless the user asked for them at all times.
class FocusRing final : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QWidget* window);
    Q_DISABLE_COPY_MOVE(FocusRing)

    // Rings `area` of `widget` (in its own coordinates; the whole widget when empty) `outset` pixels outside
    // it, or inside when negative, with corners of `radius`.
    void track(QWidget* widget, int outset, qreal radius, QRect area = {});

    QWidget* target() const { return isVisible() ? _target.data() : nullptr; }

    // With `always`, focus given by the window's activation shows its ring at once (the system's setting
    // that keyboard cues are always shown); focus that a click gives still shows none.
    void set_cues_always(bool always);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Mark {
        int outset = 0;
        qreal radius = 0;
        QRect area;
    };
    void _ring(QWidget* widget);
    void _follow();

    std::map<const QObject*, Mark> _marks;
    QPointer<QWidget> _target;
    qreal _radius = 0;
    bool _cues_always = false;
};

} // namespace ui
