// SPDX-License-Identifier: MIT

// The conversion on a worker thread. The settings are copied on the UI thread; the worker
// builds the result and touches nothing else; a 50 ms poll on the UI thread shows the
// progress, and once the worker has ended (it calls for a poll then) takes its result over in
// one move (or reports its error). While a worker exists, the window holds no result, so nothing
// reads one.

#include <QProgressBar>
#include <QPushButton>
#include <iostream>
#include <stdexcept>

#include "app.h"
#include "charset_group.h"
#include "conversion_worker.h"
#include "scaling_choices.h"
#include "settings_panel.h"
#include "status_text.h"
#include "tile_settings.h"

namespace tessel::gui {

namespace {

const QString CONVERSION_ERROR = QStringLiteral("Conversion error");
const QString CONVERSION_FAILED = QStringLiteral("✘  Error during conversion.");

}  // namespace

std::shared_ptr<const ConversionResult> App::picture_of(
    const std::shared_ptr<const ConversionSet>& set, int index) {
    if (!set || index < 0 || index >= static_cast<int>(set->pictures.size())) return nullptr;
    return {set, &set->pictures[static_cast<std::size_t>(index)]};
}

ConversionSettings App::_start_settings() const {
    ConversionSettings settings;
    settings.mode = _settings->mode();
    _settings->read_colours(settings);  // always all of them, whatever the mode
    settings.max_chars = _settings->character_budget();
    settings.dither = _settings->dithering();
    settings.inline_sheet = _state.preferences.inline_sheet;
    settings.one_to_one = _settings->one_to_one();
    settings.optimise = _settings->optimise();
    settings.tiles = _settings->tiles()->size();
    settings.max_tiles = _settings->tiles()->max_tiles();
    settings.scaling = _scaling();
    settings.palette = _state.preferences.palette;
    _settings->charset_group()->apply(settings);
    return settings;
}

Scaling App::_scaling() const {
    const Preferences& preferences = _state.preferences;
    return screen_scaling(_settings->fit_mode(), preferences.pixel_shape, preferences.scale_filter);
}

void App::_convert() {
    if (!_need_image(QStringLiteral("Please open a PNG image first."))) return;
    if (_converting()) return;  // one conversion at a time
    ConversionSettings settings;
    try {
        settings = _start_settings();
    } catch (const std::exception& error) {
        _dialogs->error(this, CONVERSION_ERROR, QString::fromUtf8(error.what()));
        _settings->set_status(CONVERSION_FAILED);
        return;
    }
    // The previous result is out of reach from now on; its memory goes back at once (the
    // pictures still on screen keep their own hold on it).
    _state.set.reset();
    _state.result.reset();
    _prepared_texts.reset();
    _show_conversion_running(true);
    _settings->set_status(QStringLiteral("⏳  Converting…"));
    // The poll also runs the moment the worker ends, so a result is shown without waiting for
    // the next tick (a poll that finds a newer worker still running only shows its progress).
    _worker = std::make_unique<ConversionWorker>(
        _state.images, std::move(settings), _export_options(), _conversion_progress_hook,
        [this] { QMetaObject::invokeMethod(this, &App::_poll_convert, Qt::QueuedConnection); },
        _state.selected);
    _poll_timer.start();
}

void App::_show_conversion_running(bool running) {
    QProgressBar* progress = _settings->progress();
    if (running) {
        progress->setRange(0, 1);
        progress->setValue(0);
    }
    progress->setVisible(running);
    _settings->convert_button()->setEnabled(!running);
    if (running) _sync_export_buttons();  // no result while it runs
}

void App::_poll_convert() {
    // The timer stops whenever the worker goes, so a poll always finds one; the guard stays
    // so that a stray poll could never reach a missing worker.
    if (!_worker) return;
    const ConversionWorker::Progress progress = _worker->progress();
    _settings->progress()->setRange(0, progress.total);
    _settings->progress()->setValue(progress.done);
    if (!_worker->finished()) {
        _settings->set_status(
            QStringLiteral("⏳  Converting… %1%").arg(percent_of(progress.done, progress.total)));
        _poll_timer.start();
        return;
    }
    const std::unique_ptr<ConversionWorker> worker = std::move(_worker);
    ConversionWorker::Outcome outcome = worker->take();
    _show_conversion_running(false);
    if (outcome.error) {
        _report_conversion_error(*worker, outcome.error, outcome.where);
        return;
    }
    // Only _cancel_conversion cancels, and it drops the worker unpolled: a cancelled outcome
    // never arrives here, and would show nothing if it did.
    if (!outcome.set) return;
    _state.set = std::move(outcome.set);
    _state.result = picture_of(_state.set, _state.selected);
    _state.result_settings = worker->settings();
    _prepared_texts = std::move(outcome.texts);
    _sync_export_buttons();
    _refresh_display();
    const ConversionSet& set = *_state.set;
    _settings->set_status(
        done_status(set, {worker->settings().mode, worker->settings().max_chars,
                          _settings->unrestricted(), _all_fit_c64_screen(), _prg_allowed()}));
}

void App::_report_conversion_error(const ConversionWorker& worker, std::exception_ptr error,
                                   const std::string& where) {
    std::cerr << error_trace(error, where, worker.img_paths(), worker.settings()) << std::flush;
    _sync_export_buttons();
    _dialogs->error(this, CONVERSION_ERROR, QString::fromStdString(error_message(error)));
    _settings->set_status(CONVERSION_FAILED);
}

bool App::_cancel_conversion() {
    if (!_worker) return false;
    _poll_timer.stop();
    _worker->cancel();
    _worker.reset();  // joins: the worker stops at its next block
    _show_conversion_running(false);
    return true;
}

}  // namespace tessel::gui
