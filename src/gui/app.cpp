// SPDX-License-Identifier: MIT

#include "app.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <exception>
#include <optional>

#include "about_dialog.h"
#include "charset_group.h"
#include "crop_bar.h"
#include "picture_canvas.h"
#include "picture_list.h"
#include "qt_bridge.h"
#include "settings_panel.h"
#include "status_text.h"
#include "tessel/resources.h"
#include "tessel/version.h"
#include "theme.h"
#include "theme_style.h"

namespace tessel::gui {

namespace {

constexpr int PANEL_PADDING = 10;

// The local files of a drop, in the order given.
std::vector<std::filesystem::path> local_files(const QList<QUrl>& urls) {
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) files.push_back(to_path(url.toLocalFile()));
    return files;
}

QWidget* padded(QWidget* content) {
    auto* frame = new QWidget;
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(PANEL_PADDING, PANEL_PADDING, PANEL_PADDING, PANEL_PADDING);
    layout->addWidget(content);
    return frame;
}

// The settings column in a vertical scroll area of its own width: on a screen too short for
// all its rows it scrolls instead of running off the bottom. It asks for its whole height, so
// the window opens showing every row where the screen has room for them.
class PanelScroll : public QScrollArea {
  public:
    explicit PanelScroll(QWidget* panel) {
        setWidget(panel);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFixedWidth(panel->width() + verticalScrollBar()->sizeHint().width());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {width(), widget()->sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {width(), MIN_PANEL_HEIGHT}; }

  private:
    static constexpr int MIN_PANEL_HEIGHT = 240;
};

}  // namespace

const std::filesystem::path& WindowState::image() const {
    static const std::filesystem::path none;
    return images.empty() ? none : images[static_cast<std::size_t>(selected)];
}

App::Services App::default_services() {
    return {std::make_unique<QtDialogs>(), &Resources::button_icon_bytes};
}

App::App(Services services)
    : _dialogs(std::move(services.dialogs)),
      _icon_cache(std::move(services.button_icon_bytes)),
      _about_banner_bytes(std::move(services.about_banner_bytes)),
      _conversion_progress_hook(std::move(services.conversion_progress_hook)) {
    setWindowTitle(QStringLiteral("KARVO - Mosaikon v%1").arg(QLatin1String(VERSION)));
    theme::apply();
    _build_ui();
    _tip = new BlockTooltip(this);
    _set_icon();
    setAcceptDrops(true);
    _poll_timer.setSingleShot(true);
    _poll_timer.setInterval(POLL_INTERVAL_MS);
    connect(&_poll_timer, &QTimer::timeout, this, &App::_poll_convert);
    _auto_timer.setSingleShot(true);
    _auto_timer.setTimerType(Qt::PreciseTimer);  // the pause is what it says, not 5 % less
    _auto_timer.setInterval(AUTO_CONVERT_DELAY_MS);
    connect(&_auto_timer, &QTimer::timeout, this, &App::_auto_convert);
    connect(&_file_watch, &FileWatch::changed, this, &App::_on_file_changed);
    connect(&_file_watch, &FileWatch::disappeared, this, &App::_on_file_gone);
}

// A conversion still running stops at its next block; the worker is joined before the
// window's parts go. The widgets are taken down after the window's state: nothing they report
// or ask meanwhile (the focus leaving a crop box, the pointer moving over a canvas) reaches
// the window.
App::~App() {
    _cancel_conversion();
    for (const QObject* part : findChildren<QObject*>())
        part->disconnect(this);
    for (PictureCanvas* canvas : {_preview->output_canvas(), _preview->sheet_canvas()})
        canvas->set_cell_reader({});
}

Converter App::converter() const {
    Converter view;
    view.adopt(_state.result);
    return view;
}

// ---- Window ----

void App::_build_ui() {
    const IconSource icon = [this](std::string_view name) { return _icon_cache.icon(name); };
    _settings = new SettingsPanel(icon);
    _pictures = _settings->pictures();
    _preview = new PreviewNotebook(icon);

    // The left column keeps its width; the right one takes all extra space. The left column
    // asks for its whole height, so a longer status message makes the window taller instead
    // of squeezing the settings rows; past the screen's height it scrolls.
    QWidget* left = padded(_settings);
    left->ensurePolished();  // the style sheet's fonts decide the natural width
    left->setFixedWidth(std::max(SettingsPanel::MIN_WIDTH, left->sizeHint().width()));
    left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    auto* separator = new QFrame;
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFixedWidth(1);
    QWidget* right = padded(_preview);
    right->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PanelScroll(left));
    layout->addWidget(separator);
    layout->addWidget(right, 1);
    _connect_panels();
}

void App::_connect_panels() {
    connect(_settings, &SettingsPanel::open_requested, this, &App::_open_image);
    connect(_settings, &SettingsPanel::refresh_requested, this, &App::_refresh_source);
    connect(_settings, &SettingsPanel::guess_requested, this, &App::_guess_colours);
    connect(_settings, &SettingsPanel::convert_requested, this, &App::_convert);
    connect(_settings, &SettingsPanel::prg_requested, this, [this] { _on_save(SaveTarget::Prg); });
    connect(_settings, &SettingsPanel::charpad_requested, this,
            [this] { _on_save(SaveTarget::CharPadProject); });
    connect(_settings, &SettingsPanel::petmate_requested, this,
            [this] { _on_save(SaveTarget::PetmateWorkspace); });
    connect(_settings, &SettingsPanel::copy_command_requested, this, &App::_copy_command_line);
    connect(_settings, &SettingsPanel::preferences_requested, this, &App::_show_prefs);
    connect(_settings, &SettingsPanel::about_requested, this, &App::_show_about);
    connect(_settings, &SettingsPanel::grid_colour_changed, this, &App::_show_grid_choice);
    connect(_settings, &SettingsPanel::settings_changed, this, &App::_on_settings_changed);
    CharsetGroup* charset = _settings->charset_group();
    connect(charset, &CharsetGroup::load_requested, this, &App::_load_fixed_characters);
    connect(&charset->file_watch(), &FileWatch::changed, this, &App::_on_fixed_file_changed);
    connect(&charset->file_watch(), &FileWatch::disappeared, this, &App::_on_fixed_file_gone);

    connect(_pictures, &PictureList::add_requested, this, &App::_add_pictures);
    connect(_pictures, &PictureList::remove_requested, this, &App::_remove_picture);
    connect(_pictures, &PictureList::move_requested, this, &App::_move_picture);
    connect(_pictures, &PictureList::picture_selected, this, &App::_select_picture);
    // Playing shows the output tab, where the pictures take turns.
    connect(_pictures, &PictureList::play_toggled, this, [this](bool on) {
        _player.set_playing(on);
        if (on) _preview->setCurrentIndex(0);
    });
    connect(_pictures, &PictureList::delay_changed, &_player, &PicturePlayer::set_delay);
    connect(&_player, &PicturePlayer::step, this, &App::_play_step);

    connect(_preview, &PreviewNotebook::save_requested, this, &App::_on_save);
    connect(_preview, &PreviewNotebook::show_grid_toggled, this, &App::_show_grid_choice);
    // Every toggle redraws the whole output canvas, so picture, border and overlays agree.
    connect(_preview, &PreviewNotebook::border_toggled, this, &App::_refresh_output_canvas);
    connect(_preview, &PreviewNotebook::layer_toggled, this, &App::_refresh_output_canvas);
    connect(_preview->crop_bar(), &CropBar::edited, this, &App::_on_crop_change);
    connect(_preview->crop_bar(), &CropBar::apply_requested, this, &App::_apply_crop_commit);
    connect(_preview->crop_bar(), &CropBar::reset_requested, this, &App::_reset_crop);

    PictureCanvas* output = _preview->output_canvas();
    PictureCanvas* sheet = _preview->sheet_canvas();
    output->set_cell_reader(
        [this](int block, QPoint global) { return _inspect_block(block, global); });
    sheet->set_cell_reader(
        [this](int cell, QPoint global) { return _inspect_sheet_cell(cell, global); });
    for (PictureCanvas* canvas : {output, sheet})
        connect(canvas, &PictureCanvas::hover_ended, this, &App::_hide_tooltip);
    _show_grid_choice();
}

void App::_set_icon() {
    try {
        const std::vector<std::uint8_t> bytes = Resources::icon_bytes();
        const QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
        if (image.isNull()) return;
        const QIcon icon(QPixmap::fromImage(image));
        setWindowIcon(icon);
        QApplication::setWindowIcon(icon);  // the default of every later window
    } catch (const std::exception&) {
        // The platform's default icon serves as well.
    }
}

// ---- Preferences and About ----

void App::_set_border_colour(int colour) {
    _state.preferences.border_colour = colour;
    if (_preview->border_toggle()->isChecked()) _refresh_output_canvas();
}

void App::_set_palette(const Palette& palette) {
    _state.preferences.palette = palette;
    _settings->set_palette(palette);
    _thumbnails.clear();  // the pictures' colours are the palette's nearest
    for (const std::filesystem::path& image : _state.images)
        _show_thumbnail(image);
    if (shows_result() && _state.result->palette != palette)
        _settings->set_status(palette_changed_status(palette));
    _on_settings_changed();
}

// The other preferences are read where they are used: the map tabs show a new packing or
// syntax from their next refresh, the saves from the next save, the conversion's own sheet
// from the next conversion.
void App::_show_prefs() {
    if (FramedDialog* open = open_dialog()) return open->raise();
    Preferences& preferences = _state.preferences;
    auto* dialog = new PreferencesDialog(preferences, _settings->colour(ColourSetting::Background),
                                         *_dialogs, this);
    // The sheet's shape is made by the conversion, the map texts' packing and syntax by its
    // worker: converting automatically, they convert again.
    connect(dialog, &PreferencesDialog::compress_d800_changed, this, [this, &preferences](bool on) {
        preferences.compress_d800 = on;
        _on_settings_changed();
    });
    connect(dialog, &PreferencesDialog::inline_sheet_changed, this, [this, &preferences](bool on) {
        preferences.inline_sheet = on;
        _on_settings_changed();
    });
    connect(dialog, &PreferencesDialog::border_colour_changed, this, &App::_set_border_colour);
    connect(dialog, &PreferencesDialog::reload_on_change_changed, this,
            [&preferences](bool on) { preferences.reload_on_change = on; });
    connect(dialog, &PreferencesDialog::source_syntax_changed, this,
            [this, &preferences](SourceSyntax syntax) {
                preferences.source_syntax = syntax;
                _on_settings_changed();
            });
    connect(dialog, &PreferencesDialog::pixel_shape_changed, this,
            [this, &preferences](PixelShape shape) {
                preferences.pixel_shape = shape;
                _on_settings_changed();
            });
    connect(dialog, &PreferencesDialog::scale_filter_changed, this,
            [this, &preferences](ScaleFilter filter) {
                preferences.scale_filter = filter;
                _on_settings_changed();
            });
    connect(dialog, &PreferencesDialog::palette_changed, this, &App::_set_palette);
    _dialog = dialog;
    dialog->open_over(this);
}

void App::_show_about() {
    if (FramedDialog* open = open_dialog()) return open->raise();
    auto* dialog = new AboutDialog(_about_banner(), this);
    _dialog = dialog;
    dialog->open_over(this);
}

QImage App::_about_banner() const {
    try {
        const std::vector<std::uint8_t> bytes = _about_banner_bytes();
        const QImage banner = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
        return banner.isNull() ? QImage() : banner.convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception&) {
        return {};  // the dialog opens without the banner
    }
}

// ---- Closing and file drop ----

// Closing ends the program at once: a running conversion is stopped, not waited for, and no
// window of ours stays on screen.
void App::closeEvent(QCloseEvent* event) {
    _player.set_playing(false);
    _cancel_conversion();
    _hide_tooltip();
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

void App::_on_drop(const QList<QUrl>& urls) {
    const std::vector<std::filesystem::path> files = local_files(urls);
    if (files.size() == 1) return _load_image_path(files.front());
    if (files.empty()) return;
    if (_check_pictures(files)) _open_pictures(files);
}

void App::dragEnterEvent(QDragEnterEvent* event) {
    if (!local_files(event->mimeData()->urls()).empty()) event->acceptProposedAction();
}

void App::dropEvent(QDropEvent* event) {
    _on_drop(event->mimeData()->urls());
    event->acceptProposedAction();
}

}  // namespace tessel::gui
