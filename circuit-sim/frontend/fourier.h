#pragma once
// Fourier analysis of transient waveforms: the fourier command and the .four card.

#include <string>
#include <vector>

struct plot;
struct wordlist;

// WORDS: fundamental frequency, then vector expressions; 0 on success, 1 on failure.
int fourier_analysis(const std::vector<std::string>& words, plot* pl);
// The .four card after a run: 1 when PL is missing, else fourier_analysis's result.
int fourier_dotcards(const std::vector<std::string>& words, plot* pl);
void com_fourier(wordlist* words);
