#pragma once

#include <QObject>

class QQmlEngine;

namespace pagelark {

class Theme;

// The objects the composition root creates once and hands to every window of an engine.
struct AppServices {
    Theme* theme = nullptr;
};

// Puts the services in the engine's root context and installs the symbol image provider.
void exposeServices(QQmlEngine& engine, const AppServices& services);

} // namespace pagelark
