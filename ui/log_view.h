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

    int line_count() const { return _lines; }
    QString line_text(int index) const;
    QString line_colour(int index) const; // "#rrggbb"

private:
    int _lines = 0;
};

} // namespace ui
