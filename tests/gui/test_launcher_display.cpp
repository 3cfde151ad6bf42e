// SPDX-License-Identifier: MIT

// The real tesselrun started without arguments where no window can be opened: one error line
// that points to command-line mode, exit code 1, never a crash or a core dump.

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include "gui/window_start.h"

namespace tessel::gui::test {

class LauncherDisplayTest : public QObject {
    Q_OBJECT

  private slots:
    void withoutADisplayItSaysSoAndEnds_data();
    void withoutADisplayItSaysSoAndEnds();
};

void LauncherDisplayTest::withoutADisplayItSaysSoAndEnds_data() {
    QTest::addColumn<QStringList>("environment");  // set on top of one without any display
    QTest::newRow("no display named") << QStringList{};
    QTest::newRow("X11 platform chosen") << QStringList{"QT_QPA_PLATFORM=xcb"};
    QTest::newRow("Wayland platform chosen") << QStringList{"QT_QPA_PLATFORM=wayland"};
    // A display that is named but not there: the toolkit itself finds out, while starting.
    QTest::newRow("no server on the display") << QStringList{"DISPLAY=:4711"};
}

void LauncherDisplayTest::withoutADisplayItSaysSoAndEnds() {
    QFETCH(QStringList, environment);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    for (const QString& entry : environment)
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));

    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(TESSELRUN_PATH, {});
    QVERIFY(launcher.waitForFinished(30000));
    const QByteArray expected = QByteArray("Error: ") + NO_DISPLAY_MESSAGE + "\n";
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launcher.exitCode(), 1);
    QCOMPARE(launcher.readAllStandardOutput(), expected);
    QCOMPARE(launcher.readAllStandardError(), QByteArray());
    QVERIFY(QByteArray(NO_DISPLAY_MESSAGE).contains("command-line mode (-h"));
}

}  // namespace tessel::gui::test

QTEST_GUILESS_MAIN(tessel::gui::test::LauncherDisplayTest)
#include "test_launcher_display.moc"
