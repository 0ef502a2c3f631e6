#pragma once
// The co-simulation close notice: at the end of every analysis output each server listed in
// this process's port-list file is told to shut down, and the list is deleted.

#include <string>

// Path of the port-list file; empty when LocalAppData is not set.
std::string cosim_port_list_path();
// Sends the close message to every listed server and deletes the file. Returns the result of
// the deletion (0 when a file was removed).
int cosim_close_notice();
