// The VPI handle base and the exported routines that dispatch to it.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../vthread.h"
#include "vpi_priv.h"

extern "C" {
// vpi_mode_flag records which callback context is active. vpi_trace is the trace stream, and null
// turns tracing off. vpip_delay_selection runs 1 to 3 and indexes the names in vpi_get_str; 2 is
// the reset value.
int vpi_mode_flag = VPI_MODE_NONE;
FILE* vpi_trace = nullptr;
int vpip_delay_selection = 2;
}

__vpiHandle::~__vpiHandle() = default;
// Base defaults for handle types that lack a property: undefined, null or no-op.
int __vpiHandle::vpi_get(int) { return vpiUndefined; }
int64_t __vpiHandle::vpi_get64(int code) { return code == _vpiNexusId ? 0 : -1; }
char* __vpiHandle::vpi_get_str(int) { return nullptr; }
void __vpiHandle::vpi_get_value(p_vpi_value) {}
vpiHandle __vpiHandle::vpi_put_value(p_vpi_value, int) { return nullptr; }
vpiHandle __vpiHandle::vpi_handle(int) { return nullptr; }
vpiHandle __vpiHandle::vpi_iterate(int) { return nullptr; }
vpiHandle __vpiHandle::vpi_index(int) { return nullptr; }
void __vpiHandle::vpi_get_delays(p_vpi_delay) {}
void __vpiHandle::vpi_put_delays(p_vpi_delay) {}

// The default free deletes nothing and reports success, so simulator-owned handles survive
// vpi_free_object.
static int default_free_object(vpiHandle) { return 1; }
__vpiHandle::free_object_fun_t __vpiHandle::free_object_fun() { return &default_free_object; }

// ---- iterators -------------------------------------------------------------------------------

static int iterator_free_object(vpiHandle ref) {
  auto* it = static_cast<__vpiIterator*>(ref);
  if (it->free_args_flag) delete[] it->args;
  delete it;
  return 1;
}

__vpiHandle::free_object_fun_t __vpiIterator::free_object_fun() { return &iterator_free_object; }

// args is stored as given and scanning starts at index 0.
vpiHandle vpip_make_iterator(unsigned nargs, vpiHandle* args, bool free_args_flag) {
  auto* res = new __vpiIterator;
  res->args = args;
  res->nargs = nargs;
  res->next = 0;
  res->free_args_flag = free_args_flag;
  return res;
}

// ---- names -----------------------------------------------------------------------------------

static const char* type_name(int code) {
  // Unknown codes print as decimals into a static buffer that the next unknown code overwrites.
  switch (code) {
    case vpiConstant: return "vpiConstant";
    case vpiFunction: return "vpiFunction";
    case vpiIntegerVar: return "vpiIntegerVar";
    case vpiIterator: return "vpiIterator";
    case vpiMemory: return "vpiMemory";
    case vpiMemoryWord: return "vpiMemoryWord";
    case vpiModule: return "vpiModule";
    case vpiNamedBegin: return "vpiNamedBegin";
    case vpiNamedEvent: return "vpiNamedEvent";
    case vpiNamedFork: return "vpiNamedFork";
    case vpiNet: return "vpiNet";
    case vpiNetBit: return "vpiNetBit";
    case vpiParameter: return "vpiParameter";
    case vpiPartSelect: return "vpiPartSelect";
    case vpiPathTerm: return "vpiPathTerm";
    case vpiPort: return "vpiPort";
    case vpiRealVar: return "vpiRealVar";
    case vpiReg: return "vpiReg";
    case vpiRegBit: return "vpiRegBit";
    case vpiSysFuncCall: return "vpiSysFuncCall";
    case vpiSysTaskCall: return "vpiSysTaskCall";
    case vpiTask: return "vpiTask";
    case vpiTimeVar: return "vpiTimeVar";
    case vpiUserSystf: return "vpiUserSystf";
    case vpiNetArray: return "vpiNetArray";
    case vpiGenScope: return "vpiGenScope";
    case vpiPackage: return "vpiPackage";
    case vpiLongIntVar: return "vpiLongIntVar";
    case vpiShortIntVar: return "vpiShortIntVar";
    case vpiIntVar: return "vpiIntVar";
    case vpiByteVar: return "vpiByteVar";
    case vpiClassVar: return "vpiClassVar";
    case vpiStringVar: return "vpiStringVar";
    case vpiBitVar: return "vpiBitVar";
    case vpiEnumTypespec: return "vpiEnumTypespec";
  }
  static char buf[32];
  snprintf(buf, sizeof buf, "%d", code);
  return buf;
}

// Same fallback as type_name, with its own static buffer.
static const char* property_name(int code) {
  switch (code) {
    case vpiName: return "vpiName";
    case vpiFullName: return "vpiFullName";
    case vpiSize: return "vpiSize";
    case vpiTimeUnit: return "vpiTimeUnit";
    case vpiTimePrecision: return "vpiTimePrecision";
    case vpiConstType: return "vpiConstType";
    case _vpiNexusId: return "_vpiNexusId";
  }
  static char buf[32];
  snprintf(buf, sizeof buf, "%d", code);
  return buf;
}

// ---- dispatchers -----------------------------------------------------------------------------

extern "C" {

// _vpiDelaySelection needs no handle. With a null handle only vpiTimeUnit and vpiTimePrecision are
// answered, and both return the global precision. vpiType comes from the type code rather than the
// handle's vpi_get.
PLI_INT32 vpi_get(int property, vpiHandle ref) {
  if (property == _vpiDelaySelection) return vpip_delay_selection;
  if (ref == nullptr) {
    if (property == vpiTimeUnit || property == vpiTimePrecision) return vpip_get_time_precision();
    fprintf(stderr, "vpi error: bad global property: %d\n", property);
    return vpiUndefined;
  }
  if (property == vpiType) {
    int t = ref->get_type_code();
    if (vpi_trace) fprintf(vpi_trace, "vpi_get(vpiType, %p) --> %s\n", (void*)ref, type_name(t));
    return t;
  }
  int res = ref->vpi_get(property);
  if (vpi_trace) fprintf(vpi_trace, "vpi_get(%s, %p) --> %d\n", property_name(property), (void*)ref, res);
  return res;
}

// Only _vpiNexusId on a real handle is supported; everything else gives -1.
PLI_INT64 vpi_get64(int property, vpiHandle ref) {
  if (property == _vpiNexusId && ref) {
    int64_t res = ref->vpi_get64(property);
    if (vpi_trace) fprintf(vpi_trace, "vpi_get64(%s, %p) --> %lld\n", "_vpiNexusId", (void*)ref, (long long)res);
    return res;
  }
  if (vpi_trace) fprintf(vpi_trace, "vpi_get64(%s, %p) is not currently supported.\n", property_name(property), (void*)ref);
  return -1;
}

char* vpi_get_str(PLI_INT32 property, vpiHandle ref) {
  if (property == _vpiDelaySelection) {
    static char names[3][8] = {"MINIMUM", "TYPICAL", "MAXIMUM"};
    // 1, 2 or 3 map to the three names; any other setting gives null.
    return vpip_delay_selection >= 1 && vpip_delay_selection <= 3 ? names[vpip_delay_selection - 1] : nullptr;
  }
  if (ref == nullptr) {
    fprintf(stderr, "vpi error: vpi_get_str(%s, 0) called with null vpiHandle.\n", property_name(property));
    return nullptr;
  }
  if (property == vpiType) {
    int t = ref->get_type_code();
    if (vpi_trace) fprintf(vpi_trace, "vpi_get(vpiType, %p) --> %s\n", (void*)ref, type_name(t));
    // The name is copied into the string result buffer, so it stays valid only until the next
    // string result.
    return simple_set_rbuf_str(type_name(t));
  }
  char* res = ref->vpi_get_str(property);
  if (vpi_trace) fprintf(vpi_trace, "vpi_get_str(%s, %p) --> %s\n", property_name(property), (void*)ref, res ? res : "<NULL>");
  return res;
}

void vpi_get_value(vpiHandle expr, p_vpi_value vp) {
  if (!expr || !vp) {
    fprintf(stderr, "vpi error: vpi_get_value called with a null handle or value record.\n");
    return;
  }
  // A suppressed format leaves vp untouched.
  if (vp->format == vpiSuppressVal) return;
  expr->vpi_get_value(vp);
  if (!vpi_trace) return;
  switch (vp->format) {
    case vpiBinStrVal:
      fprintf(vpi_trace, "vpi_get_value(<%d>...) -> binstr=%s\n", expr->get_type_code(), vp->value.str);
      break;
    case vpiIntVal: fprintf(vpi_trace, "vpi_get_value(<%d>...) -> int=%d\n", expr->get_type_code(), vp->value.integer); break;
    case vpiStringVal:
      fprintf(vpi_trace, "vpi_get_value(%p=<%d>) -> string=\"%s\"\n", (void*)expr, expr->get_type_code(), vp->value.str);
      break;
    case vpiSuppressVal: fprintf(vpi_trace, "vpi_get_value(<%d>...) -> <suppress>\n", expr->get_type_code()); break;
    default: fprintf(vpi_trace, "vpi_get_value(<%d>...) -> <%d>=?\n", expr->get_type_code(), vp->format); break;
  }
}

}  // extern "C"

namespace {

// A delayed put: a private copy of the value, put when the scheduler runs the event.
struct vpip_put_value_event : qvx_gen_event_s {
  vpiHandle handle = nullptr;
  s_vpi_value value{};
  int flags = 0;
  std::vector<s_vpi_vecval> vec_copy;
  std::string str_copy;
  s_vpi_strengthval strength_copy{};
  s_vpi_time time_copy{};
  void run_run() override { handle->vpi_put_value(&value, flags); }
};

}  // namespace

extern "C" {

// The vpiReturnEvent bit is stripped and every path returns null. Immediate, force and release
// puts run at once unless a read-only sync is in progress. Delayed puts are refused on automatic
// variables and need both a value and a time. A scaled real delay is multiplied by 10^(units -
// precision) and truncated: units -9, precision -12 and 2.5 give 2500 ticks. Other time types mean
// zero delay.
vpiHandle vpi_put_value(vpiHandle obj, p_vpi_value vp, p_vpi_time when, PLI_INT32 flags) {
  if (!obj) {
    fprintf(stderr, "vpi error: vpi_put_value called with a null handle.\n");
    return nullptr;
  }
  flags &= ~vpiReturnEvent;
  if (flags == vpiNoDelay || flags == vpiForceFlag || flags == vpiReleaseFlag) {
    if (schedule_at_rosync()) {
      fprintf(stderr, "VPI error: attempted to put a value to variable '%s' during a read-only synch callback.\n",
              vpi_get_str(vpiName, obj));
      return nullptr;
    }
    obj->vpi_put_value(vp, flags);
    return nullptr;
  }
  if (obj->vpi_get(vpiAutomatic) != 0) {
    fprintf(stderr, "VPI error: cannot put a value with a delay on automatically allocated variable '%s'.\n",
            vpi_get_str(vpiName, obj));
    return nullptr;
  }
  if (!when || !vp) {
    fprintf(stderr, "vpi error: a delayed vpi_put_value needs a value and a time.\n");
    return nullptr;
  }
  uint64_t dly = 0;
  switch (when->type) {
    case vpiScaledRealTime: {
      int u = vpip_time_units_from_handle(obj);
      double scale = pow(10.0, u - vpip_get_time_precision());
      dly = uint64_t(when->real * scale);
      break;
    }
    case vpiSimTime: dly = vpip_timestruct_to_time(when); break;
    default: dly = 0; break;
  }
  // A zero delay would write in the current read-only region, so it is refused there.
  if (dly == 0 && schedule_at_rosync()) {
    fprintf(stderr, "VPI error: attempted to put a value to variable '%s' during a read-only synch callback.\n",
            vpi_get_str(vpiName, obj));
    return nullptr;
  }
  auto* put = new vpip_put_value_event;
  put->handle = obj;
  put->flags = flags;
  put->value = *vp;
  // Named events carry no value, so any payload is replaced by integer 0.
  if (obj->get_type_code() == vpiNamedEvent) {
    put->value.format = vpiIntVal;
    put->value.value.integer = 0;
  } else {
    switch (vp->format) {
      case vpiBinStrVal:
      case vpiOctStrVal:
      case vpiDecStrVal:
      case vpiHexStrVal:
      case vpiStringVal:
        put->str_copy = vp->value.str ? vp->value.str : "";
        put->value.value.str = put->str_copy.data();
        break;
      case vpiVectorVal: {
        int size = obj->vpi_get(vpiSize);
        QVX_CHECK(size >= 1);
        // One word per 32 bits, rounded up: a 33-bit object copies 2 words.
        put->vec_copy.assign(vp->value.vector, vp->value.vector + (size + 31) / 32);
        put->value.value.vector = put->vec_copy.data();
        break;
      }
      case vpiStrengthVal:
        put->strength_copy = *vp->value.strength;
        put->value.value.strength = &put->strength_copy;
        break;
      case vpiTimeVal:
        put->time_copy = *vp->value.time;
        put->value.value.time = &put->time_copy;
        break;
      default: break;
    }
  }
  schedule_generic(put, dly, false, true, true);
  return nullptr;
}

vpiHandle vpi_handle(PLI_INT32 type, vpiHandle ref) {
  if (ref) {
    // With a handle, vpiSysTfCall is refused and every other type goes to the handle.
    if (type == vpiSysTfCall) {
      fprintf(stderr, "VPI error: vpi_handle(vpiSysTfCall, ref!=0).\n");
      return nullptr;
    }
    vpiHandle res = ref->vpi_handle(type);
    if (vpi_trace) fprintf(vpi_trace, "vpi_handle(vpiScope, ref=%p) -> %p\n", (void*)ref, (void*)res);
    return res;
  }
  // Without a handle, only the current system task call and its scope can be looked up; when no
  // task is running, both give null.
  if (type == vpiSysTfCall) {
    if (vpi_trace)
      fprintf(vpi_trace, "vpi_handle(vpiSysTfCall, 0) -> %p (%s)\n", (void*)vpip_cur_task,
              vpip_cur_task ? vpip_cur_task->defn->info.tfname : "");
    return vpip_cur_task;
  }
  if (type == vpiScope) {
    vpiHandle res = vpip_cur_task ? vpip_cur_task->vpi_handle(vpiScope) : nullptr;
    if (vpi_trace) fprintf(vpi_trace, "vpi_handle(vpiScope, ref=%p) -> %p\n", (void*)ref, (void*)res);
    return res;
  }
  fprintf(stderr, "VPI error: vpi_handle(type=%d, ref=0).\n", type);
  return nullptr;
}

vpiHandle vpi_handle_by_index(vpiHandle ref, PLI_INT32 index) {
  if (!ref) return nullptr;
  return ref->vpi_index(index);
}

vpiHandle vpi_iterate(PLI_INT32 type, vpiHandle ref) {
  vpiHandle res = nullptr;
  // Iteration is refused while systf registration is in progress.
  if (vpi_mode_flag == VPI_MODE_REGISTER) {
    fprintf(stderr, "vpi error: vpi_iterate called during vpi_register_systf. You can't do that!\n");
    return nullptr;
  }
  if (ref) {
    res = ref->vpi_iterate(type);
  } else if (type == vpiModule || type == vpiPackage || type == vpiInterface || type == vpiProgram || type == vpiInstance) {
    res = vpip_make_root_iterator(type);
  } else if (type == vpiUserSystf) {
    res = vpip_make_systf_iterator();
  }
  if (vpi_trace) fprintf(vpi_trace, "vpi_iterate(%d, %p) ->%s\n", type, (void*)ref, res ? "" : " (null)");
  return res;
}

// An iterator frees itself when exhausted, so once it returns null the handle must not be used
// again. A non-iterator handle gives its element at index 0.
vpiHandle vpi_scan(vpiHandle ref) {
  if (ref == nullptr) {
    fprintf(stderr, "ERROR: NULL handle passed to vpi_scan.\n");
    return nullptr;
  }
  if (auto* it = dynamic_cast<__vpiIterator*>(ref)) {
    if (it->next >= it->nargs) {
      vpi_free_object(ref);
      return nullptr;
    }
    return it->args[it->next++];
  }
  return ref->vpi_index(0);
}

PLI_INT32 vpi_free_object(vpiHandle ref) {
  if (!ref) return 0;
  if (vpi_trace) {
    fprintf(vpi_trace, "vpi_free_object(%p)", (void*)ref);
    fflush(vpi_trace);
  }
  // Each handle type chooses its own free routine.
  int rtn = ref->free_object_fun()(ref);
  if (vpi_trace) fprintf(vpi_trace, " --> %d\n", rtn);
  return rtn;
}

PLI_INT32 vpi_release_handle(vpiHandle ref) { return vpi_free_object(ref); }

// Compares identity only: two handles to the same object compare equal only if they are the same
// pointer.
PLI_INT32 vpi_compare_objects(vpiHandle a, vpiHandle b) { return a == b ? 1 : 0; }

// Always returns 0 and leaves the record untouched.
PLI_INT32 vpi_chk_error(p_vpi_error_info) { return 0; }

void vpi_get_delays(vpiHandle expr, p_vpi_delay delays) {
  if (!expr || !delays) return;
  expr->vpi_get_delays(delays);
  if (vpi_trace) fprintf(vpi_trace, "vpi_get_delays(%p, %p) -->\n", (void*)expr, (void*)delays);
}

void vpi_put_delays(vpiHandle expr, p_vpi_delay delays) {
  if (!expr || !delays) return;
  expr->vpi_put_delays(delays);
  if (vpi_trace) fprintf(vpi_trace, "vpi_put_delays(%p, %p) -->\n", (void*)expr, (void*)delays);
}

// vpiStop and vpiFinish read one int argument from the list and pass it on; other operations print
// a message and return 0.
PLI_INT32 vpi_sim_vcontrol(int operation, va_list ap) {
  switch (operation) {
    case vpiStop:
    case 1: schedule_stop(va_arg(ap, int)); return 1;
    case vpiFinish:
    case 2: schedule_finish(va_arg(ap, int)); return 1;
    default: fprintf(stderr, "Unsupported VPI control operation %d.\n", operation); return 0;
  }
}

PLI_INT32 vpi_sim_control(PLI_INT32 operation, ...) {
  va_list ap;
  va_start(ap, operation);
  int r = vpi_sim_vcontrol(operation, ap);
  va_end(ap);
  return r;
}

// Same behaviour as vpi_sim_control.
PLI_INT32 vpi_control(PLI_INT32 operation, ...) {
  va_list ap;
  va_start(ap, operation);
  int r = vpi_sim_vcontrol(operation, ap);
  va_end(ap);
  return r;
}

// ref must be a signal; the node fills counts for bit idx.
PLI_INT32 vpip_count_drivers(vpiHandle ref, unsigned idx, unsigned counts[4]) {
  auto* sig = dynamic_cast<__vpiSignal*>(ref);
  QVX_CHECK(sig);
  sig->node->count_drivers(idx, counts);
  return 0;
}

}  // extern "C"

// ---- simulator information and trace ----------------------------------------------------------

static struct {
  // argc and argv are stored as given, not copied; product and version are fixed strings.
  int argc = 0;
  char** argv = nullptr;
  char product[32] = "Quibar Verilog";
  char version[32] = "14.0 (devel)";
} vlog_info;

void qvx_vpi_init() {}

// Clears callback lists, descriptors, scopes, systfs, loaded modules and module paths. The trace
// file is closed unless it is stdout, and delay selection returns to 2.
void vpip_reset() {
  vpip_callbacks_reset();
  vpip_mcd_reset();
  vpip_scopes_reset();
  vpip_systf_reset();
  load_module_delete();
  vpip_reset_module_paths();
  vpi_mode_flag = VPI_MODE_NONE;
  if (vpi_trace && vpi_trace != stdout) fclose(vpi_trace);
  vpi_trace = nullptr;
  vpip_delay_selection = 2;
}

void vpi_set_vlog_info(int argc, char** argv) {
  vlog_info.argc = argc;
  vlog_info.argv = argv;
  static char trace_buf[1024];
  // VPI_TRACE set to "-" traces to stdout; any other value is opened as a file for writing. A
  // failed open exits, and a file is line-buffered through a static buffer.
  if (const char* path = getenv("VPI_TRACE")) {
    if (strcmp(path, "-") == 0) {
      vpi_trace = stdout;
    } else {
      vpi_trace = fopen(path, "w");
      if (!vpi_trace) {
        perror(path);
        qvx_exit(1);
      }
      setvbuf(vpi_trace, trace_buf, _IOLBF, sizeof trace_buf);
    }
  }
}

// product and version point into static storage that the caller must not free.
extern "C" PLI_INT32 vpi_get_vlog_info(p_vpi_vlog_info info) {
  if (!info) return 0;
  info->argc = vlog_info.argc;
  info->argv = vlog_info.argv;
  info->product = vlog_info.product;
  info->version = vlog_info.version;
  return 1;
}

// ---- string pools ----------------------------------------------------------------------------

const char* vpip_string(const char* str) {
  // Strings are copied into chunks of CHUNK bytes that are never freed, so results live for the
  // whole run. used starts at CHUNK so the first call allocates. Strings longer than CHUNK/4
  // bytes, 16382 here, get their own block: a 20000-byte name is copied alone.
  static const size_t CHUNK = 65536 - 8;
  static char* chunk = nullptr;
  static size_t used = CHUNK;
  size_t len = strlen(str) + 1;
  // A name longer than a chunk gets a block of its own.
  if (len > CHUNK / 4) {
    char* own = static_cast<char*>(malloc(len));
    if (!own) {
      fprintf(stderr, "%s:%d: Error: malloc() ran out of memory.\n", __FILE__, __LINE__);
      qvx_exit(1);
    }
    memcpy(own, str, len);
    return own;
  }
  // When the rest of a chunk is too small a new chunk starts, and the old tail stays unused.
  if (used + len > CHUNK) {
    chunk = static_cast<char*>(malloc(CHUNK));
    if (!chunk) {
      fprintf(stderr, "%s:%d: Error: malloc() ran out of memory.\n", __FILE__, __LINE__);
      qvx_exit(1);
    }
    used = 0;
  }
  char* res = chunk + used;
  memcpy(res, str, len);
  used += len;
  return res;
}

// Hashes by rotating left 4 bits and XORing each character, keeping the low 12 bits as a slot in
// 4096. A hit needs the same text in that slot; on a collision the slot is overwritten. The older
// pointer stays valid, but equal names are not guaranteed to share one pointer.
const char* vpip_name_string(const char* text) {
  static const char* table[4096] = {};
  uint32_t hash = 0;
  for (const char* cp = text; *cp; cp++) hash = ((hash << 4) | (hash >> 28)) ^ uint32_t(int(static_cast<signed char>(*cp)));
  hash &= 0xfff;
  if (table[hash] && strcmp(table[hash], text) == 0) return table[hash];
  table[hash] = vpip_string(text);
  return table[hash];
}

// ---- result buffers --------------------------------------------------------------------------

char* need_result_buf(unsigned cnt, vpi_rbuf_t type) {
  // Two buffers, one per buffer type, that only grow. Sizes round up to multiples of 4096: 5000
  // needs 8192, and 0 still gets 4096. A failed realloc returns null and keeps the old buffer.
  // Each result stays valid until the next request of the same type.
  static char* buf[2] = {nullptr, nullptr};
  static size_t buf_size[2] = {0, 0};
  if (type == RBUF_DEL) {
    free(buf[0]);
    free(buf[1]);
    buf[0] = buf[1] = nullptr;
    buf_size[0] = buf_size[1] = 0;
    return nullptr;
  }
  size_t want = (size_t(cnt) + 4095) & ~size_t(4095);
  if (want == 0) want = 4096;
  if (buf_size[type] < want) {
    char* nb = static_cast<char*>(realloc(buf[type], want));
    if (!nb) return nullptr;
    buf[type] = nb;
    buf_size[type] = want;
  }
  return buf[type];
}

// Returns null when the buffer cannot be obtained.
char* simple_set_rbuf_str(const char* s1) {
  char* res = need_result_buf(unsigned(strlen(s1) + 1), RBUF_STR);
  if (res) strcpy(res, s1);
  return res;
}

// For vpiFullName with a parent, the result is the parent's full name and a "." unless that name
// is longer than 3 characters and ends in "::". Then come the name and an optional "[index]". For
// example, "top.u1", "r" and "3" give "top.u1.r[3]", while "pkg::" and "r" give "pkg::r". The
// parent's name is copied into out before simple_set_rbuf_str reuses the same string buffer.
char* generic_get_str(int code, vpiHandle ref, const char* name, const char* index) {
  std::string out;
  if (code == vpiFullName && ref) {
    char* bn = vpi_get_str(vpiFullName, ref);
    std::string path = bn ? bn : "";
    out = path;
    if (!(path.size() > 3 && path.compare(path.size() - 2, 2, "::") == 0)) out += ".";
  }
  out += name ? name : "";
  if (index) {
    out += "[";
    out += index;
    out += "]";
  }
  return simple_set_rbuf_str(out.c_str());
}
