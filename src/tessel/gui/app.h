#pragma once

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string_view>

#include "dialogs.h"
#include "icon_cache.h"
#include "preview_notebook.h"
#include "tessel/converter.h"
#include "tessel/screen.h"

namespace tessel::gui {

class SettingsPanel;

// The canvas a pointer moves over.
enum class HoverSource { Output, Sheet };

// The main window. It owns the window's state (the Converter, the source image, the result
// flag, the preferences) and the operations on it; the widgets belong to the settings panel
// and the preview notebook, which report their buttons through signals.
//
// The operations keep their leading underscore as internal handlers, but are public so that
// the panels' signals, the tests and the dialogs can drive the window as a user would.
class App : public QWidget {
    Q_OBJECT
  public:
    // What the window asks the outside world for. Tests replace them.
    struct Services {
        std::unique_ptr<Dialogs> dialogs;
        IconCache::Loader button_icon_bytes;
    };
    static Services default_services();

    static constexpr int CELL = 8 * ScreenSpec::PREVIEW_SCALE;          // a block on the canvases
    static constexpr int BORDER_SIZE = 32 * ScreenSpec::PREVIEW_SCALE;  // the C64 border

    explicit App(Services services = default_services());
    ~App() override;

    SettingsPanel* settings() const { return _settings; }
    PreviewNotebook* preview() const { return _preview; }
    Dialogs& dialogs() const { return *_dialogs; }

    // ---- Window ----
    void _apply_style();
    void _build_ui();
    void _set_icon();
    // The button icon of that name, or a null icon (text-only button).
    QIcon _icon(std::string_view name);

    // ---- Settings ----
    int _effective_max_chars() const;  // throws std::invalid_argument, see SettingsPanel
    bool _fits_c64_screen() const;
    bool _prg_allowed() const;
    void _sync_prg_button();

    // ---- Source image and conversion ----
    void _open_image();
    void _on_drop(const QList<QUrl>& urls);
    void _load_image_path(const std::filesystem::path& path);
    // Warns "No image" with text and returns false while no source image is loaded.
    bool _need_image(const QString& text);
    void _refresh_source();
    void _guess_mc();
    void _guess_hi();
    void _guess_ecm();
    void _convert();

    // ---- Previews ----
    void _refresh_display();
    void _refresh_output_canvas();
    void _redraw_overlay();
    void _refresh_tabs();
    void _clear_output_preview();
    int _border_size() const;
    int _resolve_border_colour() const;
    void _toggle_grid();
    void _on_hover(QPoint pos, QPoint global, HoverSource source);
    void _hide_tooltip();

    // ---- Saving and dialogs ----
    // Warns "Not converted" and returns false while there is no result.
    bool _need_conversion();
    void _on_save(SaveTarget target);
    void _save_prg();
    void _show_prefs();
    void _show_about();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void _connect_panels();

    std::unique_ptr<Dialogs> _dialogs;
    IconCache _icon_cache;

    // ---- Window state ----
    Converter _converter;
    std::filesystem::path _img_path;  // the source image; empty before the first one
    bool _converted = false;          // _converter holds a finished result for _img_path
    bool _pref_compress_d800 = false;
    int _pref_border_colour = -1;  // palette index, or -1 for the Background colour
    bool _pref_inline_sheet = false;

    SettingsPanel* _settings = nullptr;
    PreviewNotebook* _preview = nullptr;
};

}  // namespace tessel::gui
