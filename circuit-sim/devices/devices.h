#pragma once
// The basic device families as one library: registers every family's records with the
// engine's device registry. Call once at program start-up, before the engine starts (the
// registry also accepts later registration and replaces its entries at once).
// Returns 0, or the first registration error.
int DEVregisterBasicDevices();
