// Installs the transition engine for the program: the factory that the start-up calls to create
// theApp.m_pTransitions, the catalogue through which albums choose a random transition, and the
// album windows' Transitions dialog.
#pragma once

class CTransitionEngine;

void InstallTransitionServices();
// The program's engine, or null while there is none.
CTransitionEngine *TheTransitionEngine();
