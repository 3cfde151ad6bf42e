// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "block_tooltip.h"
#include "command_line.h"
#include "conversion_worker.h"
#include "dialogs.h"
#include "file_watch.h"
#include "icon_cache.h"
#include "picture_player.h"
#include "preferences_dialog.h"
#include "preview_notebook.h"
#include "save_actions.h"
#include "tessel/conversion_result.h"
#include "tessel/conversion_set.h"
#include "tessel/converter.h"
#include "tessel/crop.h"
#include "tessel/resources.h"
#include "tessel/screen.h"

namespace tessel::gui {

class PictureList;
class SettingsPanel;

// What the window holds. Everything it shows of a picture follows from this value and the
// settings in the panels.
struct WindowState {
    // The source pictures in conversion order: the one opened, or several converted into one
    // character set; none before the first.
    std::vector<std::filesystem::path> images;
    int selected = 0;  // the picture shown, of images
    // The last conversion of images while it is shown; null before the first, while a
    // conversion runs, after one failed and once the pictures change.
    std::shared_ptr<const ConversionSet> set;
    // The selected picture's result in set, sharing set's memory; null without set.
    std::shared_ptr<const ConversionResult> result;
    // The crop bounds, in blocks inside the shown result's grid, while a crop is in force;
    // the sheet, the map tabs and the exports follow them unless they cover the whole grid.
    // It is one for every picture, each taking what lies inside its own grid.
    std::optional<CropRect> crop;
    Preferences preferences;
    std::filesystem::path last_save_dir;  // the folder of the last file saved; empty at first
    std::optional<SaveTarget> last_save;  // what was saved last; nothing at first
    ConversionSettings result_settings;   // those the result was converted with

    // The selected picture's file; empty before the first.
    const std::filesystem::path& image() const;
    bool several() const { return images.size() > 1; }
};

// The main window. It holds the window's state and the operations on it; the widgets belong
// to the settings panel and the preview notebook, which report their buttons through
// signals, and to the canvases, which find the block under the pointer themselves.
//
// The operations keep their leading underscore as internal handlers; those that tests and
// benchmarks drive as a user would are public.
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
        // Called on the worker thread each time a conversion publishes its progress, before
        // it goes on; a test holds a conversion at a block with it.
        ConversionWorker::ProgressHook conversion_progress_hook = {};
    };
    static Services default_services();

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
    const WindowState& state() const { return _state; }
    bool shows_result() const { return _state.result != nullptr; }
    // The result shown, as the engine's views and exports see it; without one, they refuse.
    Converter converter() const;

    // ---- Source image (app_source.cpp) ----
    // Makes the file the only source picture, or shows why it cannot be one and changes
    // nothing.
    void _load_image_path(const std::filesystem::path& path);
    // The local files of a drop: one is opened as by "Open PNG…", several become the
    // picture list in the order given.
    void _on_drop(const QList<QUrl>& urls);
    // Guesses the mode's shared colours over every picture.
    void _guess_colours(ScreenMode mode);
    // Watches the pictures' files for other programs' saves.
    const FileWatch& file_watch() const { return _file_watch; }

    // ---- The picture list (app_pictures.cpp) ----
    // "Add pictures…": the files chosen are checked, and appended to the list in the order
    // given (the first of them shown), or the box says why not and nothing changes.
    void _add_pictures();
    // "Remove picture" on a row; the picture below, else above, is shown next.
    void _remove_picture(int row);
    // "Move up" (step -1) or "Move down" (step 1): the picture swaps places with its
    // neighbour and stays shown.
    void _move_picture(int row, int step);
    // Shows picture row: its thumbnail and name, and its part of the result.
    void _select_picture(int row);
    // "Play" moves on to the next picture, after the last to the first.
    void _play_step();
    const PicturePlayer& player() const { return _player; }

    // ---- Conversion (app_convert.cpp) ----
    void _convert();
    // A conversion worker exists (running, or ended and not yet seen by the poll).
    bool _converting() const { return _worker != nullptr; }

    // ---- Converting automatically (app_auto_convert.cpp) ----
    static constexpr int AUTO_CONVERT_DELAY_MS = 150;  // the settings still this long
    // A setting or preference a conversion reads changed: with "Convert automatically"
    // ticked and a picture loaded, a running conversion stops and a new one starts once the
    // settings have been still for AUTO_CONVERT_DELAY_MS.
    void _on_settings_changed();
    // A conversion waits for the settings to be still.
    bool _auto_convert_pending() const { return _auto_timer.isActive(); }

    // ---- Previews (app_preview.cpp) ----
    // The picture shown fits the C64 screen: it can have the border.
    bool _fits_c64_screen() const;
    bool _all_fit_c64_screen() const;
    // Every picture fits the screen and the set one character set: the C64 program takes them.
    bool _prg_allowed() const;
    // The C64 executable's button enabled while the result shown can be one, the Petmate
    // workspace's unless the result shown is one Petmate cannot take.
    void _sync_export_buttons();
    void _refresh_output_canvas();
    // The sheet and the map tabs, following the crop rule.
    void _refresh_tabs();
    int _border_size() const;
    int _resolve_border_colour() const;
    // The characters the sheet shows, in display order, as it was last drawn.
    const std::vector<int>& _displayed_chars() const { return _sheet_chars; }

    // ---- Hover inspector (app_hover.cpp) ----
    void _hide_tooltip();
    BlockTooltip* tooltip() const { return _tip; }

    // ---- Crop (app_crop.cpp); the crop bar edits it ----
    // The crop the sheet, the map tabs and the exports follow, or nothing for the whole result.
    std::optional<CropRect> _crop_rule() const;
    // A bound edited in the crop bar: the four bounds pulled into the grid (right not left of
    // left, bottom not above top) and shown again, the crop in force, the shading redrawn.
    void _on_crop_change();
    // "Apply crop": the sheet and map tabs follow the bounds, and the status line says so.
    void _apply_crop_commit();

    // ---- Saving (app_save.cpp) ----
    // The save dialog of the target, and the file written through the engine with the crop
    // and preferences in force, then "✔  Saved: {name}"; a failed write shows an error box
    // and leaves the status line as it was. Without a result, warns "Not converted".
    void _on_save(SaveTarget target);
    // What the map tabs and the map exports are written with now: the crop rule, the D800
    // packing and the source syntax.
    ExportOptions _export_options() const;

    // ---- The equivalent command line (app_command_line.cpp) ----
    // The tesselrun command that writes the shown result's files, on the clipboard and the
    // status line; without a result, warns "Not converted".
    void _copy_command_line();

    // ---- Fixed characters (app_charset.cpp) ----
    // Asks for a file of characters and loads it as fixed.
    void _load_fixed_characters();
    // Makes the file's characters the fixed ones, or shows why it cannot and changes nothing.
    void _load_fixed_characters_path(const std::filesystem::path& path);

    // ---- Preferences and About ----
    void _show_prefs();
    void _show_about();

  signals:
    // The window has accepted a close request and is going; the program ends on it.
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // ---- Window ----
    void _build_ui();
    void _connect_panels();
    void _set_icon();
    // The decoded About banner in RGB, or a null image.
    QImage _about_banner() const;
    // The preview shows the new border colour at once; the saves read it when they run.
    void _set_border_colour(int colour);
    // The swatches show a new palette at once, the next conversion and guess use it, and a
    // result shown in another palette asks for a new conversion.
    void _set_palette(const Palette& palette);

    // ---- Source image ----
    void _open_image();
    // Reads the picture's thumbnail again and shows it where the picture is listed; a picture
    // that cannot be read keeps the old one.
    void _show_thumbnail(const std::filesystem::path& path);
    // The picture's thumbnail as last read, read now if it never was.
    QImage _thumbnail_of(const std::filesystem::path& path);
    // Warns "No image" with text and returns false while no source image is loaded.
    bool _need_image(const QString& text);
    void _refresh_source();
    // The pictures read again after they were checked: thumbnails, status line, and a
    // conversion when one is shown, running or wanted automatically.
    void _reread_source(const QStringList& files);
    // Files of the pictures changed on disk (with "Reload when the file changes"): reloaded
    // as Refresh does, an unreadable one only warned of on the status line.
    void _on_file_changed(const QStringList& files);
    // Files are gone: a warning on the status line; the pictures stay as loaded.
    void _on_file_gone(const QStringList& files);

    // ---- The picture list ----
    // True when every file can be a source picture; else the "Invalid image" box says why
    // (naming each file with its path when there are several) and returns false.
    bool _check_pictures(const std::vector<std::filesystem::path>& paths);
    // Makes the files the pictures, in order, the first shown, as a new start: no result, no
    // crop. The files are known to be readable.
    void _open_pictures(const std::vector<std::filesystem::path>& paths);
    // The pictures changed, the one at selected now shown: a running conversion stops, the
    // result goes, the list, the watch and the thumbnail follow; the status line says status,
    // or cancelled when a conversion was stopped; converting automatically, a new conversion
    // starts.
    void _pictures_changed(int selected, const QString& status, const QString& cancelled);
    // The list shows the pictures, the selected one selected.
    void _show_picture_list();
    // The Image box shows the selected picture: its file name and thumbnail.
    void _show_selected_picture();
    // The picture whose name the saves and the command's files take: the first.
    const std::filesystem::path& _naming_picture() const { return _state.images.front(); }
    // The file of the fixed characters changed or went: read again and converted again as
    // the pictures are, or a warning on the status line.
    void _on_fixed_file_changed();
    void _on_fixed_file_gone();

    // ---- Conversion ----
    // The selected picture's result of the set.
    static std::shared_ptr<const ConversionResult> picture_of(
        const std::shared_ptr<const ConversionSet>& set, int index);
    // The settings a conversion starts with, read now; throws std::invalid_argument when the
    // max chars field holds no whole number.
    ConversionSettings _start_settings() const;
    // How the picture is scaled for a conversion and a colour guess: "Size" with the
    // Preferences' pixel shape and filter.
    Scaling _scaling() const;
    // The timer step that watches the worker: progress while it runs, the result or the
    // error once it has ended.
    void _poll_convert();
    void _report_conversion_error(const ConversionWorker& worker, std::exception_ptr error,
                                  const std::string& where);
    void _show_conversion_running(bool running);
    // Stops a running conversion without showing anything of it; true if one ran.
    bool _cancel_conversion();
    // Converts now, stopping a conversion still running and one waiting to start.
    void _convert_again();
    // The settings have been still: converts when "Convert automatically" is still ticked
    // and the max chars field holds a number (one half typed waits for the next change).
    void _auto_convert();

    // ---- Previews ----
    // Shows a new result everywhere: crop, canvases, toggles and tabs.
    void _refresh_display();
    void _clear_output_preview();
    // Border on and enabled while the result fits the C64 screen; off and disabled otherwise.
    void _sync_border_toggle();
    // Both canvases draw their grids, and the hover highlight, as chosen now.
    void _show_grid_choice();
    // Lets the window grow to show what the canvases ask for, within the screen.
    void _fit_window_to_content();

    // ---- Hover inspector ----
    // The tooltip of the block or sheet cell under the pointer; false while no result or no
    // character is there.
    bool _inspect_block(int block, QPoint global);
    bool _inspect_sheet_cell(int cell, QPoint global);
    void _show_tooltip(QPoint global, const QString& title, const ConversionResult& result,
                       int block, int char_idx);

    // ---- Crop ----
    // The bounds the crop bar shows: the crop pulled into the shown result's grid; the whole
    // grid without one; all 0 without a result.
    CropRect _crop_bounds() const;
    // The crop every picture's exports and the command follow: the crop as it stands while it
    // is in force on any picture, else nothing.
    std::optional<CropRect> _export_crop() const;
    // The crop bar and the output canvas's shading show the crop.
    void _show_crop();
    // "Reset crop": no crop, bounds over the whole grid, every view whole again.
    void _reset_crop();

    // ---- The equivalent command line ----
    // The editor's project of the last save, when the result shown can be one: the command
    // writes it in place of the data files.
    EditorProject _last_saved_project() const;

    // ---- Saving ----
    // Warns "Not converted" and returns false while there is no result.
    bool _need_conversion();
    SaveContext _save_context() const;
    // The picture's name with name_end, in the folder last saved to, else the picture's.
    QString _proposed_save_path(const QString& name_end) const;

    std::unique_ptr<Dialogs> _dialogs;
    IconCache _icon_cache;
    std::function<std::vector<std::uint8_t>()> _about_banner_bytes;
    ConversionWorker::ProgressHook _conversion_progress_hook;

    WindowState _state;
    std::vector<int> _sheet_chars;  // the characters on the sheet canvas, in display order
    // The pictures' thumbnails as last read, by file.
    std::map<std::filesystem::path, QImage> _thumbnails;
    PicturePlayer _player;

    // ---- Conversion slots ----
    std::unique_ptr<ConversionWorker> _worker;  // while a worker exists
    QTimer _poll_timer;                         // one shot per poll
    FileWatch _file_watch;
    QTimer _auto_timer;  // one shot, restarted by every change while converting automatically
    std::optional<MapTexts> _prepared_texts;  // the last result's, made by its worker

    SettingsPanel* _settings = nullptr;
    PictureList* _pictures = nullptr;  // in the settings panel
    PreviewNotebook* _preview = nullptr;
    QPointer<FramedDialog> _dialog;  // the Preferences or About dialog while one is open
    BlockTooltip* _tip = nullptr;    // a window of its own, built once, shown while hovering
};

}  // namespace tessel::gui
