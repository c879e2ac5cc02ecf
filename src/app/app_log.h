#pragma once

#include <QLoggingCategory>

// The app's start: folders, translations, the QML engine; quiet unless QT_LOGGING_RULES="pagelark.app=true".
Q_DECLARE_LOGGING_CATEGORY(lcApp)
