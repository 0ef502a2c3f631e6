// The command loop and the control blocks.
#include "control.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "alloc.h"
#include "commands.h"
#include "dvec.h"
#include "ftstate.h"
#include "interrupts.h"
#include "keywords.h"
#include "lexer.h"
#include "streams.h"
#include "strutil.h"
#include "variables.h"
#include "vecexpr.h"
#include "wordlist.h"

namespace {

// Each nesting level opened by cp_block_push has its own block list. The head is the first block
// of that level's top list; the tail is the block being filled, which may sit inside a compound
// block.
constexpr int kMaxLevels = 256;
ControlBlock* block_heads[kMaxLevels];
ControlBlock* block_tails[kMaxLevels];
int block_level = 0;

// doblock results: normal, broken, continued, or an allocated label name.
enum { R_NORMAL = 1, R_BROKEN = 2, R_CONTINUED = 3, R_LABEL = 4 };
// A label in a result is allocated, and whoever consumes the result frees it.
struct block_result {
  int kind;
  char* label;
};

ControlBlock* new_block() { return static_cast<ControlBlock*>(tmalloc(sizeof(ControlBlock))); }

// Walks along next iteratively and recurses into the body and else lists, freeing each block with
// its words and loop variable.
void free_blocks(ControlBlock* b) {
  while (b) {
    ControlBlock* next = b->next;
    wordlist_free(b->cond);
    wordlist_free(b->text);
    tfree(b->foreach_var);
    free_blocks(b->children);
    free_blocks(b->else_block);
    tfree(b);
    b = next;
  }
}

block_result doblock(ControlBlock* bl, int* level);

// Runs the list of blocks FIRST with the loop rules. Returns: R_NORMAL when the list ran
// out, or the result to pass upward; LOOP_CONTINUE marks "next round".
enum { RUN_DONE = 0, RUN_NEXT_ROUND = 1, RUN_END_LOOP = 2, RUN_UP = 3 };
// After each child runs, lvl holds the count set by a break or continue. Take break 2 inside two
// loops: the inner loop sees lvl 2, writes 1 into its caller's lvl and passes the result up, and
// the outer loop then sees lvl 1 and ends. A goto is looked up only in this list; a label that is
// not found is passed up still allocated. Callers treat every result except RUN_END_LOOP and
// RUN_UP as the start of the next round.
int run_loop_body(ControlBlock* first, int n, int* level, block_result* up) {
  for (ControlBlock* ch = first; ch;) {
    if (cp_interrupt_pending()) {
      up->kind = R_BROKEN;
      up->label = nullptr;
      *level = 1 << 20;  // unwinds every loop
      return RUN_UP;
    }
    int lvl = n;
    block_result r = doblock(ch, &lvl);
    switch (r.kind) {
      case R_NORMAL:
        ch = ch->next;
        break;
      case R_BROKEN:
        if (lvl < 2) return RUN_END_LOOP;
        *level = lvl - 1;
        *up = r;
        return RUN_UP;
      case R_CONTINUED:
        if (lvl < 2) return RUN_NEXT_ROUND;
        *level = lvl - 1;
        *up = r;
        return RUN_UP;
      default: {
        ControlBlock* target = nullptr;
        for (ControlBlock* c = first; c; c = c->next)
          if (c->type == CO_LABEL && c->text && strcmp(c->text->wl_word, r.label) == 0) {
            target = c;
            break;
          }
        if (!target) {
          *up = r;
          return RUN_UP;
        }
        tfree(r.label);
        ch = target;
        break;
      }
    }
  }
  return RUN_DONE;
}

const char* const empty_block_note = "         (Use a label statement as a no-op to suppress this warning.)\n";

// level is in and out. Children start from one more than the caller's level, and break or continue
// overwrite it with their count so that loops can unwind.
block_result doblock(ControlBlock* bl, int* level) {
  block_result normal{R_NORMAL, nullptr};
  int n = *level + 1;
  switch (bl->type) {
    case CO_UNFILLED:
      err_printf("Warning: ignoring previous error\n");
      return normal;
    case CO_STATEMENT:
      docommand(bl->text);
      return normal;
    // while tests the condition before each round and dowhile tests it after, and a missing
    // condition counts as false, so an empty-condition dowhile runs once. An empty body only does
    // housekeeping each round, until the condition fails or an interrupt arrives.
    case CO_WHILE:
    case CO_DOWHILE: {
      if (bl->type == CO_WHILE && !bl->children)
        err_printf("Warning: Executing empty 'while' block.\n%s", empty_block_note);
      for (;;) {
        if (bl->type == CO_WHILE && !(bl->cond && cp_condition_true(bl->cond))) break;
        if (cp_interrupt_pending()) break;
        if (!bl->children) {
          cp_housekeeping();
        } else {
          block_result up{};
          int r = run_loop_body(bl->children, n, level, &up);
          if (r == RUN_END_LOOP) break;
          if (r == RUN_UP) return up;
        }
        if (bl->type == CO_DOWHILE && !(bl->cond && cp_condition_true(bl->cond))) break;
      }
      return normal;
    }
    case CO_IF: {
      // An if is not a loop, so a break or continue from its list passes up with its level
      // unchanged, while a goto may jump to a label in the chosen list, backwards as well.
      ControlBlock* list = (bl->cond && cp_condition_true(bl->cond)) ? bl->children : bl->else_block;
      for (ControlBlock* ch = list; ch;) {
        int lvl = n;
        block_result r = doblock(ch, &lvl);
        if (r.kind == R_NORMAL) {
          ch = ch->next;
          continue;
        }
        if (r.kind == R_BROKEN || r.kind == R_CONTINUED) {
          *level = lvl;
          return r;
        }
        ControlBlock* target = nullptr;
        for (ControlBlock* c = list; c; c = c->next)
          if (c->type == CO_LABEL && c->text && strcmp(c->text->wl_word, r.label) == 0) {
            target = c;
            break;
          }
        if (!target) return r;
        tfree(r.label);
        // A jump backwards loops: an interrupt ends it as it ends the other loops.
        if (cp_interrupt_pending()) return normal;
        ch = target;
      }
      return normal;
    }
    case CO_FOREACH: {
      // The values are expanded anew on every run of the block, from a copy of the words that were
      // globbed at parse time; a null word sets the variable to an empty string.
      wordlist* values = cp_glob_expand(wordlist_copy(bl->text));
      values = cp_backquote_expand(values);
      values = cp_var_subst(values);
      for (wordlist* v = values; v; v = v->wl_next) {
        if (cp_interrupt_pending()) break;
        cp_set_string(bl->foreach_var, v->wl_word ? v->wl_word : "");
        block_result up{};
        int r = run_loop_body(bl->children, n, level, &up);
        if (r == RUN_END_LOOP) break;
        if (r == RUN_UP) {
          wordlist_free(values);
          return up;
        }
      }
      wordlist_free(values);
      return normal;
    }
    case CO_BREAK:
    case CO_CONTINUE:
      // A count below 1, as in break 0, only warns.
      if (bl->count < 1) {
        err_printf(bl->type == CO_BREAK ? "Warning: break %d a no-op\n" : "Warning: continue %d a no-op\n", bl->count);
        return normal;
      }
      *level = bl->count;
      return {bl->type == CO_BREAK ? R_BROKEN : R_CONTINUED, nullptr};
    case CO_LABEL:
      cp_housekeeping();
      return normal;
    case CO_GOTO: {
      // The goto target is expanded when it runs; nothing left gives an empty label, and the
      // caller frees the copy.
      wordlist* w = cp_glob_expand(wordlist_copy(bl->text));
      w = cp_backquote_expand(w);
      w = cp_var_subst(w);
      char* label = copy_string(w && w->wl_word ? w->wl_word : "");
      wordlist_free(w);
      return {R_LABEL, label};
    }
    case CO_REPEAT: {
      if (!bl->children) err_printf("Warning: Executing empty 'repeat' block.\n%s", empty_block_note);
      // left holds the rounds still to do and is kept in the block, where dump_block shows it; -1
      // means no limit. It is reloaded from count only when it is 0, so a count of 0 runs nothing.
      // Every exit by break, interrupt or passing up sets it back to 0, so the next run starts
      // fresh.
      if (bl->left == 0) bl->left = bl->count;
      while (bl->left > 0 || bl->left == -1) {
        if (cp_interrupt_pending()) {
          bl->left = 0;
          break;
        }
        if (!bl->children) {
          cp_housekeeping();
          if (bl->left != -1) bl->left--;
          continue;
        }
        if (bl->left != -1) bl->left--;
        block_result up{};
        int r = run_loop_body(bl->children, n, level, &up);
        if (r == RUN_END_LOOP) {
          bl->left = 0;
          break;
        }
        if (r == RUN_UP) {
          bl->left = 0;
          return up;
        }
      }
      return normal;
    }
    default:
      err_printf("doblock: Internal Error: bad block type %d\n", bl->type);
      return normal;
  }
}

// Puts an unfilled placeholder as the block's first child and makes it the level's tail, so the
// lines that follow fill the body.
void open_body(ControlBlock* b) {
  ControlBlock* ph = new_block();
  ph->parent = b;
  b->children = ph;
  block_tails[block_level] = ph;
}

// Count argument of break/continue: leading digits of the second word, 1 without one.
int count_word(const wordlist* w) { return w ? static_cast<int>(scan_digits(w->wl_word ? w->wl_word : "")) : 1; }

void dump_block(const ControlBlock* b, int indent);

void dump_list(const ControlBlock* b, int indent) {
  for (; b; b = b->next) dump_block(b, indent);
}

// Writes to cp_cur_out with bodies indented two more spaces; a repeat without a limit prints as a
// bare repeat.
void dump_block(const ControlBlock* b, int indent) {
  FILE* o = cp_cur_out;
  auto pad = [&](int n) {
    for (int i = 0; i < n; i++) fputc(' ', o);
  };
  pad(indent);
  switch (b->type) {
    case CO_UNFILLED:
      fprintf(o, "(unfilled)\n");
      break;
    case CO_STATEMENT:
      wordlist_print(b->text, o);
      fputc('\n', o);
      break;
    case CO_WHILE:
    case CO_DOWHILE:
    case CO_IF:
      fprintf(o, "%s", b->type == CO_WHILE ? "while " : b->type == CO_DOWHILE ? "dowhile " : "if ");
      wordlist_print(b->cond, o);
      fputc('\n', o);
      dump_list(b->children, indent + 2);
      pad(indent);
      fprintf(o, "end\n");
      break;
    case CO_FOREACH:
      fprintf(o, "foreach %s ", b->foreach_var ? b->foreach_var : "");
      wordlist_print(b->text, o);
      fputc('\n', o);
      dump_list(b->children, indent + 2);
      pad(indent);
      fprintf(o, "end\n");
      break;
    case CO_BREAK:
    case CO_CONTINUE: {
      const char* w = b->type == CO_BREAK ? "break" : "continue";
      if (b->count == 1)
        fprintf(o, "%s\n", w);
      else
        fprintf(o, "%s %d\n", w, b->count);
      break;
    }
    case CO_LABEL:
    case CO_GOTO:
      fprintf(o, "%s %s\n", b->type == CO_LABEL ? "label" : "goto", b->text && b->text->wl_word ? b->text->wl_word : "");
      break;
    case CO_REPEAT:
      fprintf(o, "repeat ");
      if (b->count == -1)
        fputc('\n', o);
      else
        fprintf(o, "%d (%d left to do)\n", b->count, b->left);
      dump_list(b->children, indent + 2);
      pad(indent);
      fprintf(o, "end\n");
      break;
    default:
      fprintf(o, "bad type %d\n", b->type);
      break;
  }
}

// Handles one lexed line at the current level: builds blocks and runs complete ones.
void handle_line(wordlist* words) {
  // These are references into the level arrays, so assigning head or tail updates the level's
  // state. A null tail starts the level's list, and a filled tail gets a new sibling with the same
  // parent. An unfilled tail, left by open_body or else, is filled in place.
  ControlBlock*& tail = block_tails[block_level];
  ControlBlock*& head = block_heads[block_level];
  if (!tail) {
    tail = new_block();
    head = tail;
  } else if (tail->type != CO_UNFILLED) {
    ControlBlock* b = new_block();
    b->parent = tail->parent;
    b->prev = tail;
    tail->next = b;
    tail = b;
  }
  ControlBlock* ph = tail;
  const char* w0 = words->wl_word;
  wordlist* rest = words->wl_next;
  if (strcmp(w0, "while") == 0 || strcmp(w0, "dowhile") == 0) {
    ph->type = w0[0] == 'w' ? CO_WHILE : CO_DOWHILE;
    ph->cond = wordlist_copy(rest);
    if (!rest)
      err_printf(ph->type == CO_WHILE ? "Error: missing while condition, 'false' will be assumed.\n"
                                      : "Error: missing dowhile condition, '?" "?" "?' will be assumed.\n");
    open_body(ph);
  } else if (strcmp(w0, "repeat") == 0) {
    // No argument means repeat forever (-1). Otherwise the whole line is expanded and its second
    // word parsed; a fraction is cut off, so 2.7 repeats twice, and a bad or negative number gives
    // 0.
    ph->type = CO_REPEAT;
    if (!rest) {
      ph->count = -1;
    } else {
      wordlist* ex = cp_expand_words(wordlist_copy(words));
      const char* arg = "1";
      if (ex && ex->wl_next && ex->wl_next->wl_word)
        arg = ex->wl_next->wl_word;
      else
        err_printf("Error: Undefined number after command 'repeat', assume 1\n");
      const char* p = arg;
      double v;
      int r = numparse(&p, false, &v);
      if (r != 1) {
        err_printf("Error: bad repeat argument %s\n", arg);
        ph->count = 0;
      } else if (v < 0) {
        err_printf("Error: can't repeat a negative number of times\n");
        ph->count = 0;
      } else {
        ph->count = static_cast<int>(v);
      }
      wordlist_free(ex);
    }
    open_body(ph);
  } else if (strcmp(w0, "if") == 0) {
    ph->type = CO_IF;
    ph->cond = wordlist_copy(rest);
    if (!rest) fprintf(stderr, "Error: missing if condition.\n");
    open_body(ph);
  } else if (strcmp(w0, "foreach") == 0) {
    // A missing variable returns before any body is opened.
    ph->type = CO_FOREACH;
    if (!rest) {
      fprintf(stderr, "Error: missing foreach variable.\n");
      return;
    }
    ph->foreach_var = copy_string(rest->wl_word);
    ph->text = cp_glob_expand(wordlist_copy(rest->wl_next));
    open_body(ph);
  } else if (strcmp(w0, "label") == 0 || strcmp(w0, "goto") == 0) {
    // A label is also added to the label keyword class, which cp_clear_blocks frees.
    bool is_label = w0[0] == 'l';
    ph->type = is_label ? CO_LABEL : CO_GOTO;
    if (rest) {
      ph->text = wordlist_copy(rest);
      if (is_label) cp_addkword(CT_LABEL, rest->wl_word);
      if (rest->wl_next)
        err_printf(is_label ? "Warning: ignored extra junk after label.\n" : "Warning: ignored extra junk after goto.\n");
    } else {
      fprintf(stderr, "Error: missing label.\n");
    }
  } else if (strcmp(w0, "continue") == 0 || strcmp(w0, "break") == 0) {
    // The count comes from count_word, and words after it are ignored.
    bool is_break = w0[0] == 'b';
    ph->type = is_break ? CO_BREAK : CO_CONTINUE;
    ph->count = count_word(rest);
    if (rest && rest->wl_next)
      err_printf(is_break ? "Warning: ignored extra junk after break %d.\n" : "Warning: ignored extra junk after continue %d.\n",
                 ph->count);
  } else if (strcmp(w0, "end") == 0) {
    // ph is always a fresh unfilled block here. It is unlinked from its list, either the body or
    // the else list, and freed, and the tail moves to the parent, so the next line is appended
    // after the finished block.
    if (ph->parent) {
      ControlBlock* parent = ph->parent;
      if (ph->prev) {
        ph->prev->next = nullptr;
      } else if (parent->children == ph) {
        parent->children = nullptr;
      } else if (parent->else_block == ph) {
        parent->else_block = nullptr;
      }
      tfree(ph);
      tail = parent;
    } else {
      fprintf(stderr, "Error: no block to end.\n");
    }
  } else if (strcmp(w0, "else") == 0) {
    // The placeholder is moved from the end of the body list to the head of the else list, where
    // it stays the tail, so the following lines fill the else branch.
    if (ph->parent && ph->parent->type == CO_IF) {
      ControlBlock* parent = ph->parent;
      if (ph->prev)
        ph->prev->next = nullptr;
      else
        parent->children = nullptr;
      ph->prev = nullptr;
      parent->else_block = ph;
    } else {
      fprintf(stderr, "Error: misplaced else.\n");
    }
  } else {
    ph->type = CO_STATEMENT;
    ph->text = wordlist_copy(words);
  }

  // Execution of a complete outermost block.
  if (tail && !tail->parent && tail->type != CO_UNFILLED) {
    // Runs when the tail is a filled block at the top: a plain statement, or a compound block just
    // closed by end. The blocks are kept, so a goto here searches the level's whole list from its
    // head, which allows jumps back to earlier top-level labels. An unknown label stops the run,
    // while a stray break or continue only reports an error.
    for (ControlBlock* b = tail; b;) {
      int lvl = 0;
      block_result r = doblock(b, &lvl);
      if (cp_take_interrupt()) {
        cp_recover();
        return;
      }
      if (r.kind == R_BROKEN) {
        err_printf("Error: break not in loop or too many break levels given\n");
      } else if (r.kind == R_CONTINUED) {
        err_printf("Error: continue not in loop or too many continue levels given\n");
      } else if (r.kind == R_LABEL) {
        ControlBlock* target = nullptr;
        for (ControlBlock* c = block_heads[block_level]; c; c = c->next)
          if (c->type == CO_LABEL && c->text && strcmp(c->text->wl_word, r.label) == 0) {
            target = c;
            break;
          }
        if (!target) err_printf("Error: label %s not found\n", r.label);
        tfree(r.label);
        if (!target) break;
        b = target->next;
        continue;
      }
      b = b->next;
    }
  }
}

}  // namespace

// With a LINE, exactly one line is handled and 1 is returned; without one, lines are read until
// end of input, which returns 0. The prompt marker shows the nesting depth while getcommand reads.
// An interrupt discards the line, clears the input's error state and recovers.
int cp_evloop(const char* line) {
  for (;;) {
    if (dbg_cshpar) fprintf(cp_cur_err, "calling getcommand %s\n", line ? line : "");
    char* marker = cp_block_prompt_marker();
    cp_block_marker = marker;
    wordlist* words = getcommand(line);
    cp_block_marker = nullptr;
    tfree(marker);
    if (cp_take_interrupt()) {
      wordlist_free(words);
      clearerr(cp_cur_in);
      cp_recover();
      if (line) return 1;
      continue;
    }
    if (!words) {
      ControlBlock* tail = block_tails[block_level];
      // End of input inside an open block, while reading interactively, clears all blocks with
      // warnings and goes on reading.
      if (tail && tail->parent && !line) {
        cp_clear_blocks(true);
        continue;
      }
      return 0;
    }
    if (dbg_cshpar) {
      printf("getcommand ");
      wordlist_print(words, stdout);
      putchar('\n');
    }
    if (!words->wl_word || !words->wl_word[0]) {
      wordlist_free(words);
      if (line) return 1;
      continue;
    }
    handle_line(words);
    wordlist_free(words);
    if (line) return 1;
  }
}

void cp_block_push() {
  if (dbg_cshpar) fprintf(cp_cur_err, "push: stackp: %d -> %d\n", block_level, block_level + 1);
  // Levels 0 to 255 exist; on overflow the error is reported and the level drops back to 0.
  if (block_level > kMaxLevels - 2) {
    err_printf("Error: stack overflow -- max depth = %d\n", kMaxLevels);
    block_level = 0;
    return;
  }
  block_level++;
  block_heads[block_level] = nullptr;
  block_tails[block_level] = nullptr;
}

void cp_popcontrol() {
  if (dbg_cshpar) fprintf(cp_cur_err, "pop: stackp: %d -> %d\n", block_level, block_level - 1);
  if (block_level <= 0) {
    err_printf("cp_popcontrol: Internal Error: stack empty\n");
    return;
  }
  // Popping frees every block of the level that is left.
  free_blocks(block_heads[block_level]);
  block_heads[block_level] = nullptr;
  block_tails[block_level] = nullptr;
  block_level--;
}

void cp_clear_blocks(bool warn) {
  if (warn) {
    err_printf("Warning: clearing control structures\n");
    if (block_tails[block_level] && block_tails[block_level]->parent)
      err_printf("Warning: EOF before block terminated\n");
  }
  for (int i = block_level; i >= 0; i--) {
    free_blocks(block_heads[i]);
    block_heads[i] = nullptr;
    block_tails[i] = nullptr;
  }
  block_level = 0;
  // The label keyword class is swapped out for null, and its old tree is freed.
  kw_tree_free(cp_kwclass_swap(CT_LABEL, nullptr));
}

// True when any element of an evaluated vector is nonzero or NaN, with either part counting for
// complex values. An empty expansion gives false, and a failed evaluation makes the result false
// even if an earlier expression was true.
bool cp_condition_true(const wordlist* words) {
  wordlist* w = cp_var_subst(wordlist_copy(words));
  if (!w) return false;
  w = cp_backquote_expand(w);
  pnode* names = ft_words_to_pnodes(w, true);
  wordlist_free(w);
  if (!names) return false;
  bool any = false;
  for (pnode* p = names; p; p = p->pn_next) {
    dvec* v = ft_evaluate(p);
    if (!v) {
      any = false;
      break;
    }
    for (dvec* d = v; d && !any; d = d->v_chain)
      for (int i = 0; i < d->v_length && !any; i++) {
        if (isreal(d)) {
          double x = d->v_realdata[i];
          if (x != 0.0 || std::isnan(x)) any = true;
        } else {
          cx_complex c = d->v_compdata[i];
          if (c.re != 0.0 || c.im != 0.0 || std::isnan(c.re) || std::isnan(c.im)) any = true;
        }
      }
  }
  pnode_release(names);
  return any;
}

void mem_check();

// Runs for labels and for each round of an empty loop: clears the running and interrupt flags,
// checks memory and collects vectors.
void cp_housekeeping() {
  ft_sim_running = 0;
  ft_interrupted = 0;
  mem_check();
  vec_gc();
}

// The depth is the number of parents above the tail; depth 3 gives ">>> ", and any depth above 16
// gives "+" with 15 '>' and a space. At the top it returns null, and the caller frees any returned
// marker.
char* cp_block_prompt_marker() {
  ControlBlock* tail = block_tails[block_level];
  if (!tail) return nullptr;
  int d = 0;
  for (ControlBlock* p = tail->parent; p; p = p->parent) d++;
  if (d == 0) return nullptr;
  std::string m;
  if (d > 16)
    m = "+" + std::string(15, '>') + " ";
  else
    m = std::string(static_cast<size_t>(d), '>') + " ";
  return copy_string(m.c_str());
}

// Dumps only the current level's list.
void com_cdump(wordlist*) { dump_list(block_heads[block_level], 0); }
