// SPDX-License-Identifier: MIT

#include "picture_player.h"

namespace tessel::gui {

PicturePlayer::PicturePlayer(QObject* parent) : QObject(parent) {
    _timer.setTimerType(Qt::PreciseTimer);  // a delay of 1 is 20 ms, not 19 or 21
    _timer.setInterval(step_ms(0));
    connect(&_timer, &QTimer::timeout, this, &PicturePlayer::step);
}

int PicturePlayer::step_ms(int delay) {
    return delay > 0 ? delay * MS_PER_FRAME : UNTIL_KEY_MS;
}

void PicturePlayer::set_delay(int delay) {
    _timer.setInterval(step_ms(delay));  // restarts a running timer
}

void PicturePlayer::set_playing(bool on) {
    if (!on)
        _timer.stop();
    else if (!playing())
        _timer.start();
}

}  // namespace tessel::gui
