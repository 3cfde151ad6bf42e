// SPDX-License-Identifier: MIT

#pragma once

#include <QProxyStyle>

namespace tessel::gui::theme {

// Fusion, with the controls a style sheet can only colour through image files drawn here in
// the theme's colours: the arrows of combo boxes, spin boxes and scroll bars (with their
// fields, buttons and troughs), and the check box and radio button indicators. Everything
// else, with every hover, pressed, disabled and selected colour, is the style sheet's.
class ThemeStyle : public QProxyStyle {
  public:
    ThemeStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;

  private:
    void _draw_combo_box(const QStyleOptionComplex* option, QPainter* painter,
                         const QWidget* widget) const;
    void _draw_spin_box(const QStyleOptionComplex* option, QPainter* painter,
                        const QWidget* widget) const;
    void _draw_scroll_bar(const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const;
};

// Installs ThemeStyle and the style sheet (theme.h) on the application.
void apply();

}  // namespace tessel::gui::theme
