#pragma once

#include <QString>
#include <QTextEdit>

namespace ui {

// The activity log: read-only, selectable lines, each in its own colour, newest kept in view.
class LogView final : public QTextEdit {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LogView)

    void add_line(const QString& text, const char* colour);
    void clear_lines();
    void scroll_to_end();

    // The height that shows `lines` lines whole: their blocks, the sheet's padding and border, the margins.
    int height_for_lines(int lines) const;

    int line_count() const { return _lines; }
    QString line_text(int index) const;
    QString line_colour(int index) const; // "#rrggbb"

private:
    int _lines = 0;
};

} // namespace ui
