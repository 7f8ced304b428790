/*
 * Hands out the one program-wide instance, made on first call.
 */
#include "document/Defaultwerte.h"

TDefaultWerte &TDefaultWerte::Instance()
{
    static TDefaultWerte instance;
    return instance;
}
