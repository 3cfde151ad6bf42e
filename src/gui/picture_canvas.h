#pragma once

#include <QColor>
#include <QImage>
#include <QScrollArea>
#include <QSize>
#include <QWidget>
#include <functional>

#include "tessel/screen.h"

// The preview canvases: a picture shown at twice its size, optionally inside a solid border,
// painted straight from the 1:1 picture, and the scroll view that holds it.

namespace tessel::gui {

class PictureCanvas : public QWidget {
    Q_OBJECT
  public:
    static constexpr int SCALE = ScreenSpec::PREVIEW_SCALE;

    // Draws over the picture in the same pass, in canvas pixels; exposed is the part being
    // painted (the painter is clipped to it).
    using OverlayPainter = std::function<void(QPainter& painter, const QRect& exposed)>;
    // Makes the pixels of a part of a picture (in picture pixels) on demand.
    using PartSource = std::function<QImage(const QRect& part)>;

    // What the canvas asks the window for: the content, capped at cap; a cap of 0 in a
    // direction asks for nothing in it. Without a picture it asks for empty_request.
    explicit PictureCanvas(QSize cap, QSize empty_request, QWidget* parent = nullptr);

    // Shows picture (1:1 pixels) at SCALE, with `border` canvas pixels of border_colour
    // around it; the canvas takes the size of that content.
    void set_picture(const QImage& picture, int border = 0, const QColor& border_colour = {});
    // The same for a picture of this size whose parts are made as they are painted.
    void set_picture(QSize size, PartSource source, int border = 0,
                     const QColor& border_colour = {});
    // Shows nothing; the canvas shrinks to nothing.
    void clear();
    // What is drawn over the picture (grid, crop shading, hover highlight) while one is shown.
    void set_overlay(OverlayPainter overlay);

    bool has_picture() const { return !_size.isEmpty(); }
    // The picture's size in its own pixels; empty while none is shown.
    QSize picture_size() const { return _size; }
    // The picture shown, when it was given whole.
    const QImage& picture() const { return _picture; }
    int border() const { return _border; }
    QSize content_size() const;
    QSize requested_view() const;

  signals:
    // Pointer motion over the canvas: pos in whole canvas (content) pixels, the pixel under
    // the pointer; global on the screen.
    void pointer_moved(QPoint pos, QPoint global);
    void pointer_left();
    // The content or the requested view changed.
    void content_changed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void _show(QSize size, int border, const QColor& border_colour);

    QSize _cap;
    QSize _empty_request;
    QSize _size;  // of the picture, 1:1; empty while none is shown
    QImage _picture;
    PartSource _source;
    int _border = 0;
    QColor _border_colour;
    OverlayPainter _overlay;
};

// A scroll view around a canvas that asks the layout for the canvas's requested view, and
// scrolls one block cell per arrow step.
class CanvasView : public QScrollArea {
    Q_OBJECT
  public:
    static constexpr int SCROLL_STEP = 8 * ScreenSpec::PREVIEW_SCALE;

    CanvasView(PictureCanvas* canvas, Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical,
               QWidget* parent = nullptr);

    PictureCanvas* canvas() const { return _canvas; }
    QSize sizeHint() const override;

  private:
    PictureCanvas* _canvas;
};

}  // namespace tessel::gui
