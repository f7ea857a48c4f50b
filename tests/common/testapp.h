#pragma once
// The application object as window tests need it: the program's menu bar
// installed, default settings in memory (no file read or written), Show
// Order unchecked.

#include "app/app.h"
#include "app/menubar.h"
#include "settings/settingsclass.h"

#include <memory>

inline std::unique_ptr<App> makeTestApp()
{
    MenuModel::setApplicationMenuBar(&defaultMenubar::instance());
    auto application = std::make_unique<App>();
    application->settings = std::make_unique<settingsClass>();
    application->settings->setDefaultSettings();
    ObjectShowObjectOrder()->setChecked(false);
    return application;
}
