#pragma once
// The read-execute loop and the control blocks (while, repeat, dowhile, foreach, if/else,
// label, goto, break, continue).

struct wordlist;

enum BlockType : int {
  CO_UNFILLED = 0, CO_STATEMENT = 1, CO_WHILE = 2, CO_DOWHILE = 3, CO_IF = 4, CO_FOREACH = 5,
  CO_BREAK = 6, CO_CONTINUE = 7, CO_LABEL = 8, CO_GOTO = 9, CO_REPEAT = 10
};

struct ControlBlock {
  int type;
  wordlist* cond;
  char* foreach_var;
  int count;
  int left;
  wordlist* text;
  ControlBlock* parent;
  ControlBlock* children;
  ControlBlock* else_block;
  ControlBlock* next;
  ControlBlock* prev;
};

int cp_evloop(const char* line);
void cp_block_push();
void cp_popcontrol();
void cp_clear_blocks(bool warn);
bool cp_condition_true(const wordlist* words);
void cp_housekeeping();
char* cp_block_prompt_marker();
void com_cdump(wordlist* words);
