// Ids of the About dialog, its update check and the Debug dialog.
#pragma once

namespace ids {

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_DEBUG = 140;

// About: controls.
constexpr int IDC_ABOUT_VERSION = 1061;
constexpr int IDC_ABOUT_CREDITS = 1067;
constexpr int IDC_ABOUT_LANGUAGE = 1223;
constexpr int IDC_ABOUT_SITES = 1367;
constexpr int IDC_ABOUT_CHECK_VERSION = 1113;
constexpr int IDC_ABOUT_GO_TO_SITE = 1319;
constexpr int IDC_ABOUT_EMAIL = 1317;

// About: texts. The web sites are 300, 301, ... up to the first missing one (310 at most).
constexpr int IDT_ABOUT_CREDITS = 139;  // a text resource: the acknowledgements
constexpr int IDS_WEB_SITE_FIRST = 300;
constexpr int IDS_WEB_SITE_LAST = 310;
constexpr int IDS_WEB_HOME_PAGE = 310;
constexpr int IDS_WEB_VERSION_FILE = 311;
constexpr int IDS_WEB_README_FILE = 312;
constexpr int IDS_WEB_SETUP_FILE = 315;
constexpr int IDS_WEB_VERSION_FILE_TEST = 317;
constexpr int IDS_WEB_SETUP_FILE_TEST = 318;
constexpr int IDS_WEB_README_FILE_TEST = 319;
constexpr int IDS_LATEST_VERSION = 40183;
constexpr int IDS_NEW_VERSION = 40184;
constexpr int IDS_SITE_UNREACHABLE = 40186;
constexpr int IDS_LANGUAGE_NAME = 50004;  // only in a language file: the name of its language

// Debug: controls.
constexpr int IDC_DEBUG_WORD = 1348;
constexpr int IDC_DEBUG_JOY_X = 1080;
constexpr int IDC_DEBUG_JOY_Y = 1081;
constexpr int IDC_DEBUG_REPORT = 1257;
constexpr int IDC_DEBUG_BACK_TO_ENGLISH = 1457;
constexpr int IDC_DEBUG_CHECK_SYSTEM = 1215;

}  // namespace ids
