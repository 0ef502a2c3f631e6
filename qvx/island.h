#pragma once
// Islands of bidirectional switches: every node joined by a switch carries a port functor that
// collects the value driven into it from outside; when one changes, the island is flagged, and
// its run resolves all its nodes together through the enabled switches and sends each node's
// resolved value to that node's fan-out.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net.h"
#include "schedule.h"

class qvx_island_tran;

class qvx_island_port : public qvx_net_fun_t {
 public:
  explicit qvx_island_port(qvx_island_tran* island) : island_(island) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) override;
  void force_flag(bool run_now) override;

  qvx_vector8_t invalue;  // driven into the node from outside the island
  qvx_vector8_t outvalue;  // last sent out of the node by the island
  qvx_vector8_t work;      // the node's value during a resolution

 private:
  qvx_island_tran* island_;
};

// A switch between nodes a and b: a full-width tran (with an optional enable, resistive or
// not), or a tranvp joining the part-bit node b at offset of the width-bit node a.
struct qvx_island_branch_tran {
  enum state_t { DISABLED, ENABLED, AMBIGUOUS };
  qvx_net_t* a = nullptr;
  qvx_net_t* b = nullptr;
  qvx_net_t* en = nullptr;
  unsigned width = 0, part = 0, offset = 0;
  bool active_high = true;
  bool resistive = false;
  state_t state = ENABLED;
};

class qvx_island_tran : public qvx_gen_event_s {
 public:
  void run_run() override;
  void run_island();
  // Schedules a run unless one is already pending.
  void flag_island();
  bool add_port(const std::string& label, qvx_net_t* node);
  qvx_net_t* find_port(const std::string& label) const;
  bool add_branch(std::unique_ptr<qvx_island_branch_tran> branch, const std::string& a, const std::string& b);
  // The loading-only label map is dropped when loading ends.
  void compile_cleanup() { ports_.clear(); }

 private:
  struct end_ref {
    qvx_island_branch_tran* branch;
    bool at_b;  // this end is the branch's b end
  };
  static qvx_vector8_t node_input(qvx_net_t* node);
  void test_enabled(qvx_island_branch_tran* br, bool from_output_only, bool& changed);
  void propagate_from(qvx_net_t* start);
  void resolution(qvx_island_branch_tran* br);
  void output(qvx_net_t* node);

  std::vector<std::unique_ptr<qvx_island_branch_tran>> branches_;
  std::unordered_map<qvx_net_t*, std::vector<end_ref>> ends_;
  std::unordered_map<std::string, qvx_net_t*> ports_;
  bool flagged_ = false;
};

// The island statements: ".island", ".port", ".import", ".export" and the switches.
void compile_island(const std::string& label, const std::string& kind);
void compile_island_port(const std::string& label, const std::string& island, const std::string& source, bool is_import);
void compile_island_export(const std::string& label, const std::string& island);
void compile_island_tranif(int sense, const std::string& island, const std::string& a, const std::string& b,
                           const std::string* enable, bool resistive);
void compile_island_tranvp(const std::string& island, const std::string& a, const std::string& b, unsigned width,
                           unsigned part, unsigned offset);
// Ends the loading side of the islands (their label tables).
void compile_island_cleanup();
