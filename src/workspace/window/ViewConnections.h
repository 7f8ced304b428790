#pragma once

class TFBMainView;
class TSFormSeiten;

// Passes the changes the page view and the pages panel make on to the multicaster.
void ConnectViewsToMulticaster(TFBMainView &view, TSFormSeiten &panel);
