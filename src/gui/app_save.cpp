// The save actions: each writes one export of the last result through the engine, with the
// crop rule and the preferences in force, to a file the user chooses.

#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "app.h"
#include "qt_bridge.h"
#include "settings_panel.h"

namespace tessel::gui {

namespace {

const QString SAVE_ERROR = QStringLiteral("Save error");
const QString PRG_EXPORT_ERROR = QStringLiteral("PRG export error");
const FileType ALL_FILES{QStringLiteral("All files"), QStringLiteral("*.*")};

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The file name with suffix added when it has none.
QString with_suffix(const QString& file, const QString& suffix) {
    return QFileInfo(file).suffix().isEmpty() ? file + suffix : file;
}

// What the save dialog calls the type of a character set or map file.
QString file_kind(ExportFormat format, SourceSyntax syntax) {
    if (format == ExportFormat::Binary) return QStringLiteral("Binary file");
    return syntax == SourceSyntax::C ? QStringLiteral("C header file")
                                     : QStringLiteral("Assembly file");
}

}  // namespace

bool App::_need_conversion() {
    if (_converted) return true;
    _dialogs->warning(this, QStringLiteral("Not converted"),
                      QStringLiteral("Please run a conversion first."));
    return false;
}

void App::_on_save(SaveTarget target) {
    switch (target) {
        case SaveTarget::OutputPng:
        case SaveTarget::SheetPng:
            return _save_png(target);
        case SaveTarget::CharsetAsm:
            return _save_charset_asm();
        case SaveTarget::CharsetBin:
            return _save_bin();
        case SaveTarget::MapAsm:
            return _save_map_asm();
        case SaveTarget::MapBin:
            return _save_map_bin();
        case SaveTarget::D800Asm:
            return _save_d800_asm();
        case SaveTarget::D800Bin:
            return _save_d800_bin();
    }
}

ExportOptions App::_export_options() const {
    return {
        .crop = _crop_rule(), .compress_d800 = _pref_compress_d800, .syntax = _pref_source_syntax};
}

void App::_save_png(SaveTarget target) {
    const bool output = target == SaveTarget::OutputPng;
    _save(QStringLiteral("Save PNG"), QStringLiteral(".png"),
          {{QStringLiteral("PNG image"), QStringLiteral("*.png")}},
          output ? QStringLiteral("_output.png") : QStringLiteral("_sheet.png"), SAVE_ERROR,
          [this, output](const std::filesystem::path& path) {
              if (output) {
                  // The border as the preview shows it.
                  std::optional<int> border;
                  if (_border_size() > 0) border = _resolve_border_colour();
                  _converter.save_output_png(path, _crop_rule(), border);
              } else {
                  _converter.save_sheet_png(path, _pref_inline_sheet, _crop_rule());
              }
              return QString();
          });
}

void App::_save_charset_asm() {
    _save_data(&Converter::save_charset, ExportFormat::Source, QStringLiteral("Save Charset Data"),
               QStringLiteral("_charset"));
}

void App::_save_bin() {
    _save_data(&Converter::save_charset, ExportFormat::Binary, QStringLiteral("Save Binary"),
               QStringLiteral("_charset"));
}

void App::_save_map_asm() {
    _save_data(&Converter::save_char_map, ExportFormat::Source,
               QStringLiteral("Save Character Map"), QStringLiteral("_charmap"));
}

void App::_save_map_bin() {
    _save_data(&Converter::save_char_map, ExportFormat::Binary,
               QStringLiteral("Save Character Map (.bin)"), QStringLiteral("_charmap"),
               [this](const ExportOptions& options) {
                   const auto note = _converter.two_byte_map_note(options.crop);
                   return note ? QStringLiteral(" (2 bytes/block, %1)").arg(qstring(*note))
                               : QString();
               });
}

void App::_save_d800_asm() {
    _save_data(&Converter::save_d800_map, ExportFormat::Source, QStringLiteral("Save D800 Map"),
               QStringLiteral("_d800"));
}

void App::_save_d800_bin() {
    _save_data(&Converter::save_d800_map, ExportFormat::Binary,
               QStringLiteral("Save D800 Map (.bin)"), QStringLiteral("_d800"));
}

// The .prg never packs its colour map and takes the crop as the clamped rectangle.
void App::_save_prg() {
    _save(QStringLiteral("Save C64 .prg"), QStringLiteral(".prg"),
          {{QStringLiteral("C64 PRG file"), QStringLiteral("*.prg")}, ALL_FILES},
          QStringLiteral(".prg"), PRG_EXPORT_ERROR, [this](const std::filesystem::path& path) {
              _converter.save_prg(path, _resolve_border_colour(), _crop_rule());
              return QString();
          });
}

// Source files take the extension of the syntax chosen in Preferences, also in the title.
void App::_save_data(DataExport write, ExportFormat format, const QString& title,
                     const QString& name, const SaveNote& note) {
    const bool source = format == ExportFormat::Source;
    const QString extension = source ? qstring(source_syntax_info(_pref_source_syntax).extension)
                                     : QStringLiteral(".bin");
    const FileType type{file_kind(format, _pref_source_syntax), QStringLiteral("*") + extension};
    _save(source ? QStringLiteral("%1 (%2)").arg(title, extension) : title, extension,
          {type, ALL_FILES}, name + extension, SAVE_ERROR,
          [this, write, format, note](const std::filesystem::path& path) {
              const ExportOptions options = _export_options();
              (_converter.*write)(path, format, options);
              return note ? note(options) : QString();
          });
}

void App::_save(const QString& title, const QString& suffix, const QList<FileType>& types,
                const QString& name_end, const QString& error_title, const SaveWriter& write) {
    if (!_need_conversion()) return;
    const QString chosen =
        _dialogs->save_file(this, title, suffix.mid(1), types, _proposed_save_path(name_end));
    if (chosen.isEmpty()) return;
    const std::filesystem::path path = to_path(with_suffix(chosen, suffix));
    QString note;
    try {
        note = write(path);
    } catch (const std::exception& error) {
        _dialogs->error(this, error_title, QString::fromUtf8(error.what()));
        return;
    }
    _last_save_dir = path.parent_path();
    _settings->set_status(QStringLiteral("✔  Saved: %1%2").arg(to_qstring(path.filename()), note));
}

QString App::_proposed_save_path(const QString& name_end) const {
    std::error_code error;
    const bool last_still_there =
        !_last_save_dir.empty() && std::filesystem::is_directory(_last_save_dir, error);
    const std::filesystem::path folder =
        last_still_there ? _last_save_dir : _img_path.parent_path();
    return to_qstring(folder / _img_path.stem()) + name_end;
}

}  // namespace tessel::gui
