// The canvas control (id 500): a window over a memory device context that
// the engine draws into. The picture is shown straight from the context's
// pixels, without a copy.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

class QPainter;

namespace viewer_qt {

class CanvasWidget : public QWidget {
  public:
    explicit CanvasWidget(QWidget* parent);
    ~CanvasWidget() override;

    uint32_t dc() const { return dc_; }
    // Moves and sizes the control and its picture (at least 1 x 1); the old
    // picture stays in the top-left corner.
    void place(const QRect& rect);
    // The picture as the context holds it now.
    const QImage& image() const { return image_; }
    // A line of text drawn over the picture's bottom-right corner, not into
    // it; "" for none.
    void set_readout(const QString& text);
    const QString& readout() const { return readout_; }
    // Lines drawn over the picture's top-right corner (the section's
    // readout); none for an empty list.
    void set_section_readout(const QStringList& lines);
    const QStringList& section_readout() const { return section_lines_; }

    std::function<void(QPoint)> on_press, on_move;
    std::function<void()> on_release;
    std::function<void(int)> on_wheel; // the vertical delta
    // The middle button's press and release, and a context menu asked for at
    // a screen position (right button or the menu key).
    std::function<void(QPoint)> on_middle_press;
    std::function<void()> on_middle_release;
    std::function<void(QPoint)> on_context_menu;
    // Paints over the picture (what measuring shows); the picture itself
    // stays as the engine drew it.
    std::function<void(QPainter&)> paint_over;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void wrap_surface();

    uint32_t dc_ = 0;
    QImage image_;
    QString readout_;
    QStringList section_lines_;
};

} // namespace viewer_qt
