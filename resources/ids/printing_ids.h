// Ids of printing: the print preview window and its texts.
#pragma once

namespace ids {

constexpr int IDD_PRINT_PREVIEW = 63200;

// Print preview: texts.
constexpr int IDS_PREVIEW_CAPTION = 63201;      // "Print preview - %1"
constexpr int IDS_PREVIEW_PRINT = 63202;
constexpr int IDS_PREVIEW_NEXT = 63203;
constexpr int IDS_PREVIEW_PREV = 63204;
constexpr int IDS_PREVIEW_ONE_PAGE = 63205;
constexpr int IDS_PREVIEW_TWO_PAGES = 63206;
constexpr int IDS_PREVIEW_ZOOM_IN = 63207;
constexpr int IDS_PREVIEW_ZOOM_OUT = 63208;
constexpr int IDS_PREVIEW_CLOSE = 63209;
constexpr int IDS_PREVIEW_PAGE = 63210;         // "Page %1 of %2"
constexpr int IDS_PREVIEW_PAGES = 63211;        // "Pages %1-%2 of %3"
constexpr int IDS_PREVIEW_NO_PAGES = 63212;

// Print jobs.
constexpr int IDS_PRINT_NOT_STARTED = 63213;    // "Printing could not start on '%1'."
constexpr int IDS_PRINT_NO_PRINTER = 64600;     // no printer installed and no file to print into
constexpr int IDS_POSTER_NOTHING_FITS = 63214;
constexpr int IDS_ENTER_POSITIVE_INTEGER = 63215;

// The picture print setup (posters): dialog, controls and results.
constexpr int IDD_POSTER_PRINT_SETUP = 137;
constexpr int IDC_POSTER_LEFT = 1047;
constexpr int IDC_POSTER_RIGHT = 1049;
constexpr int IDC_POSTER_TOP = 1044;
constexpr int IDC_POSTER_BOTTOM = 1102;
constexpr int IDC_POSTER_SPACE_X = 1103;
constexpr int IDC_POSTER_SPACE_Y = 1093;
constexpr int IDC_POSTER_MIRROR = 1467;
constexpr int IDC_POSTER_FLIP = 1468;
constexpr int IDC_POSTER_ZOOM = 1106;
constexpr int IDC_POSTER_ZOOM_VALUE = 1107;
constexpr int IDC_POSTER_MIN = 1444;
constexpr int IDC_POSTER_PRINT = 1297;
constexpr int IDC_POSTER_PREVIEW = 1062;
constexpr int kPosterResultPrint = 1;
constexpr int kPosterResultPreview = 1062;
constexpr int kPosterResultCancel = 2;

}  // namespace ids
