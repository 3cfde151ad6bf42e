// SPDX-License-Identifier: MIT

#include "dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace tessel::gui {

namespace {

// "PNG files (*.png)", one entry per type, in the given order. "*.*" stands for every file,
// also for names without a dot.
QStringList name_filters(const QList<FileType>& types) {
    QStringList filters;
    for (const FileType& type : types) {
        // An entry {"All files", "*.*"} comes out as "All files (*)", while a pattern such as
        // "*.png" passes through unchanged.
        const QString pattern =
            type.pattern == QLatin1String("*.*") ? QStringLiteral("*") : type.pattern;
        filters << QStringLiteral("%1 (%2)").arg(type.name, pattern);
    }
    return filters;
}

// The files chosen, none when cancelled; one at most unless the mode is ExistingFiles.
QStringList run_file_dialog(QWidget* parent, const QString& title, QFileDialog::FileMode mode,
                            const QString& default_suffix, const QList<FileType>& types,
                            const QString& proposed = {}) {
    QFileDialog dialog(parent, title);
    // Only save_file passes AnyFile, so the mode alone decides between a save and an open dialog.
    // AnyFile also accepts a name that does not exist yet, which the two open modes refuse.
    dialog.setAcceptMode(mode == QFileDialog::AnyFile ? QFileDialog::AcceptSave
                                                      : QFileDialog::AcceptOpen);
    dialog.setFileMode(mode);
    dialog.setNameFilters(name_filters(types));
    // The open calls pass an empty suffix, which leaves a typed name as it is.
    dialog.setDefaultSuffix(default_suffix);
    if (!proposed.isEmpty()) {
        // A proposed name without a folder resolves against the current directory. The folder is
        // set first because selectFile gets the bare name, which then refers to a file in that
        // folder.
        const QFileInfo file(proposed);
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    }
    // exec runs an event loop of its own and returns once the user has answered. Its result has to
    // be checked, as selectedFiles may name something even after a cancel.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString first_of(const QStringList& chosen) {
    // The null string returned for an empty list also counts as empty, which is how callers
    // recognise a cancel.
    return chosen.isEmpty() ? QString() : chosen.first();
}

}  // namespace

QString QtDialogs::open_file(QWidget* parent, const QString& title, const QList<FileType>& types) {
    return first_of(run_file_dialog(parent, title, QFileDialog::ExistingFile, {}, types));
}

QStringList QtDialogs::open_files(QWidget* parent, const QString& title,
                                  const QList<FileType>& types) {
    return run_file_dialog(parent, title, QFileDialog::ExistingFiles, {}, types);
}

QString QtDialogs::save_file(QWidget* parent, const QString& title, const QString& default_suffix,
                             const QList<FileType>& types, const QString& proposed) {
    return first_of(
        run_file_dialog(parent, title, QFileDialog::AnyFile, default_suffix, types, proposed));
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void QtDialogs::error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

}  // namespace tessel::gui
