#pragma once

// Coin for the fuzz targets: initialised once, and silent about the bad input it is fed.
#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/errors/SoDebugError.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodekits/SoNodeKit.h>

inline bool initialiseQuietCoin()
{
    struct Quiet
    {
        static void handler(const SoError*, void*) {}
    };
    SoDB::init();
    SoNodeKit::init();
    SoInteraction::init();
    SoReadError::setHandlerCallback(Quiet::handler, nullptr);
    SoDebugError::setHandlerCallback(Quiet::handler, nullptr);
    return true;
}
