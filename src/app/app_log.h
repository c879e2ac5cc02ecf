#pragma once

#include <QLoggingCategory>

// The app's start: folders, translations, the QML engine; turn on with QT_LOGGING_RULES="pagelark.app.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcApp)
