#pragma once

#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QString>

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
    // As open_file; default_suffix (without its dot) is added to a name typed without one.
    // The dialog opens in the folder of proposed with its file name filled in.
    virtual QString save_file(QWidget* parent, const QString& title, const QString& default_suffix,
                              const QList<FileType>& types, const QString& proposed) = 0;

    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The toolkit's own dialogs and message boxes.
//
// One file dialog serves every open and save of a window, set up afresh each time. A new
// dialog for each would be painted with new palettes, and the style's pixmap cache, keyed by
// palette, would take new pictures of its header and buttons every time until full (10 MiB).
class QtDialogs : public Dialogs {
  public:
    QtDialogs() = default;
    ~QtDialogs() override { delete _file_dialog; }
    QtDialogs(const QtDialogs&) = delete;
    QtDialogs& operator=(const QtDialogs&) = delete;

    QString open_file(QWidget* parent, const QString& title, const QList<FileType>& types) override;
    QString save_file(QWidget* parent, const QString& title, const QString& default_suffix,
                      const QList<FileType>& types, const QString& proposed) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;

  private:
    QString _run_file_dialog(QWidget* parent, const QString& title, QFileDialog::AcceptMode mode,
                             const QString& default_suffix, const QList<FileType>& types,
                             const QString& proposed);

    QPointer<QFileDialog> _file_dialog;  // once one has been shown
};

}  // namespace tessel::gui
