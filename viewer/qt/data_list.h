// The data list (id 502): a list of any number of rows that costs nothing per
// row. It keeps only its row count, the top row and the selection, and asks
// for the text of each cell it paints, every time it paints it.
//
//   auto* list = new DataList(parent);
//   list->set_cell_text([](int64_t row, int column) { return text_of(row, column); });
//   list->set_row_count(points + triangles);   // 64-bit: 40 M rows or 4 G
//
// Rows are 64-bit. The scroll bar's int range maps onto the rows when there
// are more than it can count; keys and scroll bar arrows still move by whole
// rows. The header's columns are resizable and scroll sideways with the rows.
#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QHeaderView;
class QStandardItemModel;

namespace viewer_qt {

class DataList : public QAbstractScrollArea {
  public:
    // A cell's text; nothing ends the paint (the list is not to be answered).
    using CellText = std::function<std::optional<std::string>(int64_t row, int column)>;

    explicit DataList(QWidget* parent);

    void set_cell_text(CellText cell_text) { cell_text_ = std::move(cell_text); }
    // Keeps the selection and the top row where they still exist.
    void set_row_count(int64_t rows);
    int64_t row_count() const { return rows_; }

    int64_t top_row() const { return top_; }
    void scroll_to(int64_t top);
    // -1 when no row is selected.
    int64_t selected_row() const { return selected_; }
    // Selects a row and scrolls it into view.
    void select_row(int64_t row);

    QHeaderView* header() const { return header_; }
    // Widens the first three columns, where triangle rows show corner
    // indices, so that `widest` fits; never below their own widths.
    void fit_index_columns(const QString& widest);
    void set_column_tooltip(int column, const QString& text);
    QString column_tooltip(int column) const;
    int row_height() const;
    // Rows wholly visible, at least 1.
    int64_t page_rows() const;
    // The row under a viewport position, or -1.
    int64_t row_at(int y) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    int64_t last_top() const;
    // The scroll bar's value for a top row, and back.
    int bar_value(int64_t top) const;
    int64_t top_for(int value) const;
    bool scaled() const;
    void update_bars();
    void layout_header();
    void on_bar_action(int action);
    void on_bar_value(int value);

    QHeaderView* header_ = nullptr;
    QStandardItemModel* header_model_ = nullptr;
    CellText cell_text_;
    int64_t rows_ = 0;
    int64_t top_ = 0;
    int64_t selected_ = -1;
    // A top row asked for exactly while the bar moves to its nearest value.
    std::optional<int64_t> exact_top_;
    bool syncing_ = false;
    int wheel_rest_ = 0; // eighths of a degree not yet turned into rows
};

} // namespace viewer_qt
