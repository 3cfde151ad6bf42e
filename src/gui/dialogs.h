// SPDX-License-Identifier: MIT

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace tessel::gui {

// A choice of file type in a file dialog, e.g. {"PNG files", "*.png"}.
struct FileType {
    QString name;
    QString pattern;
};

// The file dialogs and message boxes the window asks through. The window holds one Dialogs
// object; tests give it one that answers without showing anything.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // The chosen path, or an empty string when the user cancels. The first type is selected
    // when the dialog opens.
    virtual QString open_file(QWidget* parent, const QString& title,
                              const QList<FileType>& types) = 0;
    // As open_file for any number of files: the chosen paths in the order the dialog gives
    // them, none when the user cancels.
    virtual QStringList open_files(QWidget* parent, const QString& title,
                                   const QList<FileType>& types) = 0;
    // As open_file; default_suffix (without its dot) is added to a name typed without one.
    // The dialog opens in the folder of proposed with its file name filled in.
    virtual QString save_file(QWidget* parent, const QString& title, const QString& default_suffix,
                              const QList<FileType>& types, const QString& proposed) = 0;

    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The toolkit's own dialogs and message boxes.
class QtDialogs : public Dialogs {
  public:
    QString open_file(QWidget* parent, const QString& title, const QList<FileType>& types) override;
    QStringList open_files(QWidget* parent, const QString& title,
                           const QList<FileType>& types) override;
    QString save_file(QWidget* parent, const QString& title, const QString& default_suffix,
                      const QList<FileType>& types, const QString& proposed) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace tessel::gui
