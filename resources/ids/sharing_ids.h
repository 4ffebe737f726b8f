// Ids of picture sharing: the "Sharing pictures" window and its texts.
#pragma once

namespace ids {

constexpr int IDD_SHARE_PICTURES = 184;
// Its controls. Waiting for calls and calling stand where the conference's registration and its
// remote start were.
constexpr int IDC_SHARE_MESSAGES = 1394;       // the log of messages and states
constexpr int IDC_SHARE_TEXT = 1395;           // the instant message to send
constexpr int IDC_SHARE_SEND = 1396;           // "Sen&d !"
constexpr int IDC_SHARE_WAIT = 1397;           // "&Wait for calls"
constexpr int IDC_SHARE_CALL = 1398;           // "&Call"
constexpr int IDC_SHARE_SEND_TO = 1400;        // "everyone" and the members
constexpr int IDC_SHARE_SEND_PICTURES = 1401;  // "Send &pictures"
constexpr int IDC_SHARE_FOLDER = 1402;         // the received pictures' folder
constexpr int IDC_SHARE_CLEAR = 1403;          // "&Clear messages"
constexpr int IDC_SHARE_COMPUTER = 1404;       // the computer to call, or the address to wait on
constexpr int IDC_SHARE_PORT = 1405;           // the port to call or wait on
constexpr int IDC_SHARE_HANG_UP = 1406;        // "&Hang up": leaves the conference
constexpr int IDC_SHARE_LOAD_XML = 1409;       // "XML>"
constexpr int IDC_SHARE_SAVE_XML = 1411;       // ">XML"
constexpr int IDC_SHARE_BROWSE = 1035;         // "&Browse"
constexpr int IDC_SHARE_CLOSE = 1272;          // "Close"

// Its texts.
constexpr int IDS_SHARE_NO_SESSION = 40204;    // "Cannot send data.\nNo active conference."
constexpr int IDS_SHARE_NO_CONFERENCE = 46100; // "No conference"
constexpr int IDS_SHARE_WAITING = 46101;       // "Waiting in Host Mode"
constexpr int IDS_SHARE_JOINED = 46102;        // "<joined>"
constexpr int IDS_SHARE_LEFT = 46103;          // "<left>"
constexpr int IDS_SHARE_SEND_FAILED = 46104;   // "Error sending data!!!"
constexpr int IDS_SHARE_SEND_FAILED_CAPTION = 46105;  // "Error"
constexpr int IDS_SHARE_ACCEPT = 46106;        // "%1 (%2) calls to share pictures..." : name, address
constexpr int IDS_SHARE_CAPTION = 46107;       // "Sharing pictures"
constexpr int IDS_SHARE_CALLING = 46108;       // "Calling %1..."
constexpr int IDS_SHARE_WAIT_FAILED = 46109;   // "Cannot wait for calls: %1"
constexpr int IDS_SHARE_LINK_FAILED = 46110;   // "<dropped> %1": the reason
constexpr int IDS_SHARE_EVERYONE = 46111;      // "everyone"
constexpr int IDS_SHARE_BAD_PORT = 46112;      // the port is no number from 1 to 65535
constexpr int IDS_SHARE_NO_COMPUTER = 46113;   // no computer to call was typed
constexpr int IDS_SHARE_WAITING_ON = 46114;    // "Waiting for calls on port %1"
// The network module that sharing and web downloads go through cannot be loaded: %1 says why.
constexpr int IDS_NETWORK_MODULE_MISSING = 46115;

}  // namespace ids
