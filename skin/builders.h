// Builders shared between the skin's source files.
#pragma once

#include "colour.h"

#include <QFont>
#include <QImage>
#include <QString>

namespace skin {

// A menu-bar button of w x h whose top edge is `top` rows down the bar strip `bar`.
QImage menuButtonBitmap(int w, int h, int top, bool enabled, const QImage &bar, uint8_t state, const QFont &font,
                        const QString &caption, TColor fontColor);

} // namespace skin
