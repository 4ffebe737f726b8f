// The stereo plug-in's dialog and control ids: the numbers its dialogs carry for the language
// file's texts (through the program's InitDlgBoxText) and for the tests that find the controls.
#pragma once

namespace duospec::ids {

// Dialogs.
constexpr int kSetupDialog = 192;
constexpr int kDuboisDialog = 197;
constexpr int kCutAndSendDialog = 199;

// Buttons every dialog has.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// The set-up dialog.
constexpr int kUseExtension = 1551;
constexpr int kExtension = 1553;
constexpr int kUseRatio = 1552;
constexpr int kRatio = 1554;
constexpr int kProcessType = 1563;
constexpr int kMirrorFirst = 1555;
constexpr int kMirrorSecond = 1556;
constexpr int kFlipFirst = 1588;
constexpr int kFlipSecond = 1589;
constexpr int kSwapLeftRight = 1505;
constexpr int kSwapOutput = 1640;
constexpr int kResize = 1626;
constexpr int kResizeWidth = 1632;
constexpr int kResizeHeight = 1633;
constexpr int kCenter = 1634;
constexpr int kDesat = 1608;
constexpr int kDesatField = 1609;
constexpr int kOffset = 1631;
constexpr int kCrop = 1625;
constexpr int kImreDubAdjust = 1613;
constexpr int kPreview = 1489;
constexpr int kEditDubois = 1610;
constexpr int kCutAndSendParameters = 1612;
constexpr int kBackground = 1642;
constexpr int kVersion = 1061;
// Where the set-up dialog says why a value is refused.
constexpr int kSetupError = 1643;

// The Dubois matrix dialog: the 18 edits row by row, from 1570.
constexpr int kFirstMatrixEdit = 1570;
constexpr int kDefaultValues = 1564;
constexpr int kPresetNames = 370;
constexpr int kSavePreset = 1636;
constexpr int kRemovePreset = 1637;

// The Cut-and-Send dialog.
constexpr int kRemoteComputer = 1613;
constexpr int kPort = 1618;
constexpr int kStart = 1222;
constexpr int kStop = 1603;
constexpr int kTextToSend = 1616;
constexpr int kSend = 1617;
constexpr int kLog = 1615;
// A display's folder for received pictures, its button, and the one computer it accepts.
constexpr int kReceiveFolder = 1619;
constexpr int kChooseFolder = 1620;
constexpr int kOnlyFrom = 1621;

}  // namespace duospec::ids
