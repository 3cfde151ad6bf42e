#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "block_tooltip.h"
#include "canvas_overlays.h"
#include "conversion_worker.h"
#include "dialogs.h"
#include "icon_cache.h"
#include "preferences_dialog.h"
#include "preview_notebook.h"
#include "tessel/converter.h"
#include "tessel/crop.h"
#include "tessel/resources.h"
#include "tessel/screen.h"

class QPainter;

namespace tessel::gui {

class PictureCanvas;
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
        // The About banner's PNG bytes; may throw, and the dialog then has no banner.
        std::function<std::vector<std::uint8_t>()> about_banner_bytes =
            &Resources::about_image_bytes;
    };
    static Services default_services();

    static constexpr int CELL = 8 * ScreenSpec::PREVIEW_SCALE;  // a block on the canvases
    static constexpr int BORDER_SIZE = ScreenSpec::BORDER * ScreenSpec::PREVIEW_SCALE;
    static constexpr int POLL_INTERVAL_MS = 50;  // how often a running conversion is looked at

    explicit App(Services services = default_services());
    ~App() override;

    SettingsPanel* settings() const { return _settings; }
    PreviewNotebook* preview() const { return _preview; }
    Dialogs& dialogs() const { return *_dialogs; }
    // The Preferences or About dialog while one is open, else null.
    FramedDialog* open_dialog() const {
        return _dialog && _dialog->isVisible() ? _dialog : nullptr;
    }
    // The window's state, for reading.
    const Converter& converter() const { return _converter; }
    const std::filesystem::path& img_path() const { return _img_path; }
    bool converted() const { return _converted; }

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

    // ---- Source image (app_source.cpp) ----
    void _open_image();
    // The first local file of a drop; further files are ignored.
    void _on_drop(const QList<QUrl>& urls);
    // Makes the file the source image, or shows why it cannot be one and changes nothing.
    void _load_image_path(const std::filesystem::path& path);
    // Why the file cannot be a source image, or nothing for a readable PNG.
    static std::optional<QString> _validate_image(const std::filesystem::path& path);
    // Draws the thumbnail; a picture that cannot be read leaves the old one.
    void _show_thumbnail(const std::filesystem::path& path);
    // Warns "No image" with text and returns false while no source image is loaded.
    bool _need_image(const QString& text);
    void _refresh_source();
    void _guess_mc();
    void _guess_hi();
    void _guess_ecm();

    // ---- Conversion (app_convert.cpp) ----
    void _convert();
    // The timer step that watches the worker: progress while it runs, the result or the
    // error once it has ended.
    void _poll_convert();
    // A conversion worker exists (running, or ended and not yet seen by the poll).
    bool _converting() const { return _convert_thread != nullptr; }
    // Stops a running conversion without showing anything of it; true if one ran.
    bool _cancel_conversion();

    // ---- Previews (app_preview.cpp) ----
    void _refresh_display();
    void _refresh_output_canvas();
    void _redraw_overlay();
    void _refresh_tabs();
    void _clear_output_preview();
    int _border_size() const;
    // Border on and enabled while the result fits the C64 screen; off and disabled otherwise.
    void _sync_border_toggle();
    int _resolve_border_colour() const;
    // The characters the sheet shows, in display order, as it was last drawn.
    const std::vector<int>& _displayed_chars() const { return _sheet_chars; }

    // ---- Grid and hover inspector (app_hover.cpp) ----
    // Both canvases repainted with or without their grids, in the grid colour chosen now.
    void _toggle_grid();
    // Pointer motion: pos in whole canvas pixels (scrolling included), global on the screen.
    void _on_hover(QPoint pos, QPoint global, HoverSource source);
    void _hide_tooltip();
    void _build_tooltip();
    void _show_tooltip(QPoint global, const QString& title, const std::vector<ColourRow>& rows,
                       const RgbBlock8& block);
    // The colours the inspector lists for a block, by the mode the result was converted in.
    std::vector<ColourRow> _colour_rows_for(const ColourInfo& ci) const;
    BlockTooltip* tooltip() const { return _tip; }

    // ---- Crop (app_crop.cpp); the crop bar edits it ----
    // The bounds pulled into the block grid; all 0 without a result.
    CropRect _get_crop() const;
    // No result, or the clamped bounds cover the whole grid.
    bool _is_full_crop() const;
    // The crop the sheet, the map tabs and the exports follow, or nothing for the whole result.
    std::optional<CropRect> _crop_rule() const;
    // A per-block list (chars_x per row) cut to the crop rule: a copy when none applies.
    std::vector<int> _apply_crop(std::span<const int> values) const;
    // The characters used inside the crop rule's blocks; nothing (all of them) when none
    // applies.
    std::optional<std::set<int>> _cropped_char_indices() const;
    // The reconstructed picture cut to the crop rule.
    RgbImage _cropped_output_img() const;
    // A bound edited in the crop bar: the four bounds pulled into the grid (right not left of
    // left, bottom not above top) and shown again, the crop active, the shading redrawn.
    void _on_crop_change();
    // "Apply crop": the sheet and map tabs follow the bounds, and the status line says so.
    void _apply_crop_commit();
    // "Reset crop": no crop, bounds over the whole grid, every view whole again.
    void _reset_crop();
    void _set_crop_bounds(const CropRect& bounds);
    // A new source image: no crop, all bounds 0.
    void _reset_crop_state();
    // After a conversion, while a crop is active: the bounds pulled into the new grid; a crop
    // that now covers the whole grid ends.
    void _clamp_crop_to_image();

    // ---- Saving (app_save.cpp) ----
    // Warns "Not converted" and returns false while there is no result.
    bool _need_conversion();
    // Runs the save action of a notebook button.
    void _on_save(SaveTarget target);
    // Each action: the result guard, the save dialog, the file written through the engine
    // with the crop and preferences in force, and "✔  Saved: {name}"; a failed write shows
    // an error box and leaves the status line as it was.
    void _save_png(SaveTarget target);  // OutputPng or SheetPng
    void _save_charset_asm();
    void _save_bin();
    void _save_map_asm();
    void _save_map_bin();
    void _save_d800_asm();
    void _save_d800_bin();
    void _save_prg();
    // What the map tabs and the map exports are written with now: the crop rule, the D800
    // packing and the source syntax.
    ExportOptions _export_options() const;

    // ---- Preferences and About ----
    Preferences _preferences() const;
    void _set_border_colour(int colour);
    void _show_prefs();
    void _show_about();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void _connect_panels();
    // Runs a colour guess: status, guesser, settings, message. guess returns the message.
    void _run_guess(const std::function<QString(const std::filesystem::path&)>& guess);
    // The settings a conversion starts with, read now; throws std::invalid_argument when the
    // max chars field holds no whole number.
    ConversionSettings _start_settings() const;
    void _report_conversion_error(const ConversionWorker& worker, std::exception_ptr error,
                                  const std::string& where);
    void _show_conversion_running(bool running);
    // Drawn over the canvases' pictures: crop shading, grid and hover highlight.
    void _paint_output_overlay(QPainter& painter, const QRect& exposed);
    void _paint_sheet_overlay(QPainter& painter, const QRect& exposed);
    // The block cells of what a canvas shows now: the output picture's blocks inside its
    // border, or the sheet's characters as last drawn; none while it is empty.
    CellGrid _shown_cells(HoverSource source) const;
    PictureCanvas* _canvas_of(HoverSource source) const;
    // Moves the hover highlight (nothing: removes it), repainting only the cells it leaves
    // and enters.
    void _set_hover(std::optional<HoverSource> source, const QRect& cell = {});
    // Lets the window grow to show what the canvases ask for, within the screen.
    void _fit_window_to_content();
    // Asks where to save (title, default suffix with its dot, file types, the proposed name's
    // end after the picture's name), writes the file with write, and reports. write returns
    // a note for the status line; what it throws is shown in a box titled error_title.
    using SaveWriter = std::function<QString(const std::filesystem::path&)>;
    void _save(const QString& title, const QString& suffix, const QList<FileType>& types,
               const QString& name_end, const QString& error_title, const SaveWriter& write);
    // A save of the character set or a map through the engine's export (save_charset,
    // save_char_map, save_d800_map) with the export options in force. A source file's title
    // ends in its extension; note gives what the status line adds.
    using DataExport = void (Converter::*)(const std::filesystem::path&, ExportFormat,
                                           const ExportOptions&) const;
    using SaveNote = std::function<QString(const ExportOptions&)>;
    void _save_data(DataExport write, ExportFormat format, const QString& title,
                    const QString& name, const SaveNote& note = {});
    // The picture's name with name_end, in the folder last saved to, else the picture's.
    QString _proposed_save_path(const QString& name_end) const;
    // The decoded About banner in RGB, or a null image.
    QImage _about_banner() const;

    std::unique_ptr<Dialogs> _dialogs;
    IconCache _icon_cache;
    std::function<std::vector<std::uint8_t>()> _about_banner_bytes;

    // ---- Window state ----
    Converter _converter;
    std::filesystem::path _img_path;  // the source image; empty before the first one
    bool _converted = false;          // _converter holds a finished result for _img_path
    bool _pref_compress_d800 = false;
    int _pref_border_colour = Preferences::SAME_AS_BACKGROUND;  // or a palette index
    bool _pref_inline_sheet = false;
    SourceSyntax _pref_source_syntax = SourceSyntax::KickAssembler;
    std::filesystem::path _last_save_dir;  // the folder of the last file saved; empty at first
    // The crop rectangle in blocks, inclusive; in force while active (see _crop_rule).
    int _crop_left = 0;
    int _crop_right = 0;
    int _crop_top = 0;
    int _crop_bottom = 0;
    bool _crop_active = false;
    std::vector<int> _sheet_chars;  // the characters on the sheet canvas, in display order
    // The hover highlight: the canvas and cell it covers, while it is shown.
    std::optional<HoverSource> _hover_source;
    QRect _hover_cell;

    // ---- Conversion slots ----
    std::unique_ptr<ConversionWorker> _convert_thread;  // while a worker exists
    QTimer _poll_timer;                                 // one shot per poll
    std::optional<MapTexts> _prepared_texts;            // the last result's, made by its worker

    SettingsPanel* _settings = nullptr;
    PreviewNotebook* _preview = nullptr;
    QPointer<FramedDialog> _dialog;  // the Preferences or About dialog while one is open
    BlockTooltip* _tip = nullptr;    // a window of its own, built once, shown while hovering
};

}  // namespace tessel::gui
