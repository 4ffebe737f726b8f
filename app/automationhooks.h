// The program's automation server on the session bus, installed at start-up.
#pragma once

void InstallAutomationServer();
// Takes the server down after the program's exit, while the toolkit and its bus thread still run.
void RemoveAutomationServer();
