/*
 * Include guard and C linkage let both C modules and the C++ library use this header. It defines
 * the numeric codes taken by vpi_get, vpi_handle, vpi_iterate, vpi_get_value, vpi_put_value,
 * vpi_register_cb and vpi_control, the records those calls fill or read, and the routine
 * prototypes. A module works through vpiHandle values, reads properties and values with the code
 * groups below, and registers tasks and callbacks with the t_vpi_systf_data and t_cb_data records.
 * Codes of different groups share numbers, so a code has meaning only with the call that takes it.
 */
#ifndef QVX_VPI_USER_H
#define QVX_VPI_USER_H
/* The Verilog procedural interface as the run time offers it to VPI modules: the object,
 * property, value-format, callback and control codes and the records of the IEEE
 * 1364/1800 procedural interface, and the routines the library exports. */

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fixed-width names from stdint.h, so record layouts match across compilers; PLI_BYTE8 is plain
   char, for strings. */
typedef int32_t PLI_INT32;
typedef uint32_t PLI_UINT32;
typedef int64_t PLI_INT64;
typedef uint64_t PLI_UINT64;
typedef char PLI_BYTE8;
typedef unsigned char PLI_UBYTE8;

/* Opaque: modules see only a pointer to an incomplete struct and must go through the routines
   below. */
typedef struct __vpiHandle* vpiHandle;

/* ---- object types ---- */
#define vpiConstant 7
#define vpiFunction 20
#define vpiIntegerVar 25
#define vpiIterator 27
#define vpiMemory 29
#define vpiMemoryWord 30
#define vpiModPath 31
#define vpiModule 32
#define vpiNamedBegin 33
#define vpiNamedEvent 34
#define vpiNamedFork 35
#define vpiNet 36
#define vpiNetBit 37
#define vpiParameter 41
#define vpiPartSelect 42
#define vpiPathTerm 43
#define vpiPort 44
#define vpiPortBit 45
#define vpiRealVar 47
#define vpiReg 48
#define vpiRegBit 49
#define vpiSysFuncCall 56
#define vpiSysTaskCall 57
#define vpiTask 59
#define vpiTimeVar 63
#define vpiUserSystf 67
#define vpiCallback 107
#define vpiNetArray 114
#define vpiRegArray 116
#define vpiGenScope 134
/* Listed last but numerically 26, between vpiIntegerVar and vpiIterator; order here does not
   matter, since each is a separate macro. */
#define vpiInterModPath 26

/* SystemVerilog object types */
#define vpiPackage 600
#define vpiInterface 601
#define vpiProgram 602
#define vpiLongIntVar 610
#define vpiShortIntVar 611
#define vpiIntVar 612
#define vpiByteVar 614
#define vpiClassVar 615
#define vpiStringVar 616
#define vpiBitVar 620
#define vpiClassTypespec 630
#define vpiEnumTypespec 633
#define vpiEnumConst 634
#define vpiClassDefn 652
#define vpiInstance 745

/* ---- relations ---- */
#define vpiIndex 78
#define vpiLeftRange 79
#define vpiParent 81
#define vpiRightRange 83
#define vpiScope 84
#define vpiSysTfCall 85
#define vpiArgument 89
#define vpiBit 90
#define vpiInternalScope 92
#define vpiVariables 100

/* ---- properties ---- */
#define vpiUndefined -1
/* Property codes for vpi_get and vpi_get_str; vpiConstant and vpiTopModule are both 7 but belong
   to different calls. */
#define vpiType 1
#define vpiName 2
#define vpiFullName 3
#define vpiSize 4
#define vpiFile 5
#define vpiLineNo 6
#define vpiTopModule 7
#define vpiCellInstance 8
#define vpiDefName 9
#define vpiTimeUnit 11
#define vpiTimePrecision 12
#define vpiDefFile 15
#define vpiDefLineNo 16
#define vpiScalar 17
#define vpiVector 18
#define vpiDirection 20
/* vpiInput to vpiNoDirection are values of the vpiDirection property, not property codes, so their
   overlap with vpiType and vpiName is harmless. */
#define vpiInput 1
#define vpiOutput 2
#define vpiInout 3
#define vpiMixedIO 4
#define vpiNoDirection 5
#define vpiNetType 22
#define vpiWire 1
#define vpiArray 28
#define vpiPortIndex 29
#define vpiConstType 40
/* Likewise, these are values of vpiConstType. */
#define vpiDecConst 1
#define vpiRealConst 2
#define vpiBinaryConst 3
#define vpiOctConst 4
#define vpiHexConst 5
#define vpiStringConst 6
#define vpiIntConst 7
#define vpiTimeConst 8
#define vpiNullConst 75
#define vpiFuncType 43
#define vpiIntFunc 1
#define vpiRealFunc 2
#define vpiTimeFunc 3
#define vpiSizedFunc 4
#define vpiSizedSignedFunc 5
#define vpiOtherFunc 6
/* Aliases: each system-function name equals the matching vpiFuncType code, so vpiSysFuncReal is 2,
   the same as vpiRealFunc. */
#define vpiSysFuncType vpiFuncType
#define vpiSysFuncInt vpiIntFunc
#define vpiSysFuncReal vpiRealFunc
#define vpiSysFuncTime vpiTimeFunc
#define vpiSysFuncSized vpiSizedFunc
#define vpiUserDefn 45
#define vpiAutomatic 50
#define vpiConstantSelect 53
#define vpiSigned 65
#define vpiLocalParam 70

/* ---- system task kinds ---- */
#define vpiSysTask 1
/* Values for the type field of t_vpi_systf_data. */
#define vpiSysFunc 2

/* ---- control operations ---- */
#define vpiStop 66
/* Operation codes for vpi_control and vpi_sim_control. */
#define vpiFinish 67
#define vpiReset 68
#define vpiSetInteractiveScope 69

/* ---- time ---- */
#define vpiScaledRealTime 1
#define vpiSimTime 2
#define vpiSuppressTime 3

/* type picks the meaning. vpiSimTime uses high and low as the upper and lower 32 bits of a 64-bit
   count, and vpiScaledRealTime uses real. Example: 5,000,000,000 ticks is high 1, low 705032704. */
typedef struct t_vpi_time {
  PLI_INT32 type;
  PLI_UINT32 high;
  PLI_UINT32 low;
  double real;
} s_vpi_time, *p_vpi_time;

typedef struct t_vpi_delay {
  /* Points to no_of_delays time records, read as time_type. */
  struct t_vpi_time* da;
  PLI_INT32 no_of_delays;
  PLI_INT32 time_type;
  PLI_INT32 mtm_flag;
  PLI_INT32 append_flag;
  PLI_INT32 pulsere_flag;
} s_vpi_delay, *p_vpi_delay;

/* ---- values ---- */
#define vpiBinStrVal 1
#define vpiOctStrVal 2
#define vpiDecStrVal 3
#define vpiHexStrVal 4
#define vpiScalarVal 5
#define vpiIntVal 6
#define vpiRealVal 7
#define vpiStringVal 8
#define vpiVectorVal 9
#define vpiStrengthVal 10
#define vpiTimeVal 11
#define vpiObjTypeVal 12
#define vpiSuppressVal 13

/* Scalar codes carried in value.scalar with vpiScalarVal. */
#define vpi0 0
#define vpi1 1
#define vpiZ 2
#define vpiX 3
#define vpiH 4
#define vpiL 5
#define vpiDontCare 6

/* Single-bit flags, so strength sets can be combined with |. */
#define vpiSupplyDrive 0x80
#define vpiStrongDrive 0x40
#define vpiPullDrive 0x20
#define vpiLargeCharge 0x10
#define vpiWeakDrive 0x08
#define vpiMediumCharge 0x04
#define vpiSmallCharge 0x02
#define vpiHiZ 0x01

/* Each record carries 32 bits: a bit is 0 with aval 0 and bval 0, 1 with aval 1 and bval 0, Z with
   aval 0 and bval 1, and X with both 1. A 40-bit value needs (40+31)/32 = 2 records, lowest bits
   in the first. */
typedef struct t_vpi_vecval {
  PLI_INT32 aval;
  PLI_INT32 bval;
} s_vpi_vecval, *p_vpi_vecval;

typedef struct t_vpi_strengthval {
  /* A scalar value code; s0 and s1 are strength flags. */
  PLI_INT32 logic;
  PLI_INT32 s0;
  PLI_INT32 s1;
} s_vpi_strengthval, *p_vpi_strengthval;

/* Only the member selected by format is valid: vpiIntVal uses integer, vpiRealVal real, the string
   formats str, and vpiVectorVal vector. */
typedef struct t_vpi_value {
  PLI_INT32 format;
  union {
    PLI_BYTE8* str;
    PLI_INT32 scalar;
    PLI_INT32 integer;
    double real;
    struct t_vpi_time* time;
    struct t_vpi_vecval* vector;
    struct t_vpi_strengthval* strength;
    PLI_BYTE8* misc;
  } value;
} s_vpi_value, *p_vpi_value;

/* ---- put-value flags ---- */
#define vpiNoDelay 1
#define vpiInertialDelay 2
#define vpiTransportDelay 3
#define vpiPureTransportDelay 4
#define vpiForceFlag 5
#define vpiReleaseFlag 6
#define vpiCancelEvent 7
/* A separate bit, OR-ed onto a delay mode; it lies above the mode codes 1 to 7, so the two never
   clash. */
#define vpiReturnEvent 0x1000

/* ---- system task registration ---- */
typedef struct t_vpi_systf_data {
  /* type is vpiSysTask or vpiSysFunc, sysfunctype applies to functions only, and calltf, compiletf
     and sizetf each receive user_data. */
  PLI_INT32 type;
  PLI_INT32 sysfunctype;
  const PLI_BYTE8* tfname;
  PLI_INT32 (*calltf)(PLI_BYTE8*);
  PLI_INT32 (*compiletf)(PLI_BYTE8*);
  PLI_INT32 (*sizetf)(PLI_BYTE8*);
  PLI_BYTE8* user_data;
} s_vpi_systf_data, *p_vpi_systf_data;

/* Command-line arguments and product strings filled in by vpi_get_vlog_info. */
typedef struct t_vpi_vlog_info {
  PLI_INT32 argc;
  PLI_BYTE8** argv;
  PLI_BYTE8* product;
  PLI_BYTE8* version;
} s_vpi_vlog_info, *p_vpi_vlog_info;

typedef struct t_vpi_error_info {
  PLI_INT32 state;
  PLI_INT32 level;
  PLI_BYTE8* message;
  PLI_BYTE8* product;
  PLI_BYTE8* code;
  PLI_BYTE8* file;
  PLI_INT32 line;
} s_vpi_error_info, *p_vpi_error_info;

/* ---- callbacks ---- */
typedef struct t_cb_data {
  /* One of the cb codes below; obj, time and value are read according to it. */
  PLI_INT32 reason;
  PLI_INT32 (*cb_rtn)(struct t_cb_data*);
  vpiHandle obj;
  p_vpi_time time;
  p_vpi_value value;
  PLI_INT32 index;
  PLI_BYTE8* user_data;
} s_cb_data, *p_cb_data;

/* Callback reasons; 31 follows 13 with no codes between. */
#define cbValueChange 1
#define cbStmt 2
#define cbForce 3
#define cbRelease 4
#define cbAtStartOfSimTime 5
#define cbReadWriteSynch 6
#define cbReadOnlySynch 7
#define cbNextSimTime 8
#define cbAfterDelay 9
#define cbEndOfCompile 10
#define cbStartOfSimulation 11
#define cbEndOfSimulation 12
#define cbError 13
#define cbAtEndOfSimTime 31

/* ---- routines ---- */
vpiHandle vpi_register_cb(p_cb_data data);
/* Takes the handle that vpi_register_cb returned. */
PLI_INT32 vpi_remove_cb(vpiHandle ref);
vpiHandle vpi_register_systf(const struct t_vpi_systf_data* ss);
void vpi_get_systf_info(vpiHandle obj, p_vpi_systf_data data);
vpiHandle vpi_handle_by_name(const char* name, vpiHandle scope);
vpiHandle vpi_handle_by_index(vpiHandle ref, PLI_INT32 index);
/* Variadic: further reference handles follow the two named ones. */
vpiHandle vpi_handle_multi(PLI_INT32 type, vpiHandle ref1, vpiHandle ref2, ...);
vpiHandle vpi_handle(PLI_INT32 type, vpiHandle ref);
vpiHandle vpi_iterate(PLI_INT32 type, vpiHandle ref);
vpiHandle vpi_scan(vpiHandle iter);
PLI_INT32 vpi_get(int property, vpiHandle ref);
PLI_INT64 vpi_get64(int property, vpiHandle ref);
char* vpi_get_str(PLI_INT32 property, vpiHandle ref);
void vpi_get_time(vpiHandle obj, s_vpi_time* t);
void vpi_get_value(vpiHandle expr, p_vpi_value value);
vpiHandle vpi_put_value(vpiHandle obj, p_vpi_value value, p_vpi_time when, PLI_INT32 flags);
void vpi_get_delays(vpiHandle expr, p_vpi_delay delays);
void vpi_put_delays(vpiHandle expr, p_vpi_delay delays);
PLI_INT32 vpi_free_object(vpiHandle ref);
PLI_INT32 vpi_release_handle(vpiHandle ref);
PLI_INT32 vpi_compare_objects(vpiHandle a, vpiHandle b);
PLI_INT32 vpi_get_vlog_info(p_vpi_vlog_info vlog_info_p);
PLI_INT32 vpi_chk_error(p_vpi_error_info info);
void* vpi_get_userdata(vpiHandle obj);
PLI_INT32 vpi_put_userdata(vpiHandle obj, void* data);
/* Variadic by operation; vpi_sim_vcontrol is the va_list form. */
PLI_INT32 vpi_control(PLI_INT32 operation, ...);
PLI_INT32 vpi_sim_control(PLI_INT32 operation, ...);
PLI_INT32 vpi_sim_vcontrol(int operation, va_list ap);

PLI_INT32 vpi_printf(const char* fmt, ...);
PLI_INT32 vpi_vprintf(const char* fmt, va_list ap);
PLI_INT32 vpi_flush(void);
/* Returns the multichannel descriptor that the other vpi_mcd_* routines take. */
PLI_UINT32 vpi_mcd_open(char* name);
PLI_UINT32 vpi_mcd_close(PLI_UINT32 mcd);
char* vpi_mcd_name(PLI_UINT32 mcd);
PLI_INT32 vpi_mcd_printf(PLI_UINT32 mcd, const char* fmt, ...);
PLI_INT32 vpi_mcd_vprintf(PLI_UINT32 mcd, const char* fmt, va_list ap);
PLI_INT32 vpi_mcd_flush(PLI_UINT32 mcd);
/* Returns a descriptor that vpi_get_file maps to a FILE pointer. */
PLI_INT32 vpi_fopen(const char* name, const char* mode);
FILE* vpi_get_file(PLI_INT32 fd);

/* Start-up routines of a module, ended by a null entry. */
extern void (*vlog_startup_routines[])(void);

#ifdef __cplusplus
}
#endif

#endif
