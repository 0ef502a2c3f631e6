/* Minimal stand-ins for the simulator's model-interface declarations, just enough to
   compile the C that modgen generates in its tests. */
#ifndef TEST_CORVANE_H
#define TEST_CORVANE_H
#include <stddef.h>

/* MIF_FALSE and MIF_TRUE are pinned to 0 and 1, so a boolean read from the tables also works as a
   C truth value. */
typedef enum { MIF_FALSE = 0, MIF_TRUE = 1 } Mif_Boolean_t;
typedef enum { MIF_IN, MIF_OUT, MIF_INOUT } Mif_Dir_t;
typedef enum {
  /* The generated tables name these enumerators, not numbers, so only the names must match what
     modgen writes; the order here is declaration order only. */
  MIF_VOLTAGE, MIF_DIFF_VOLTAGE, MIF_CURRENT, MIF_DIFF_CURRENT, MIF_VSOURCE_CURRENT,
  MIF_CONDUCTANCE, MIF_DIFF_CONDUCTANCE, MIF_RESISTANCE, MIF_DIFF_RESISTANCE, MIF_DIGITAL,
  MIF_USER_DEFINED
} Mif_Port_Type_t;
/* This enum has no pointer member, so a generated table can use only these five names as a data
   type. */
typedef enum { MIF_BOOLEAN, MIF_INTEGER, MIF_REAL, MIF_COMPLEX, MIF_STRING } Mif_Data_Type_t;

typedef struct { double real, imag; } Mif_Complex_t;
/* Default values and limits are stored in this union; the writer picks the member with a
   designated initializer such as { .rvalue=... } or { .svalue="..." }. */
union Mif_Parse_Value {
  Mif_Boolean_t bvalue;
  int ivalue;
  double rvalue;
  Mif_Complex_t cvalue;
  char *svalue;
};
/* The run-time value union differs from the parse union only by the extra pvalue member. */
union Mif_Value {
  Mif_Boolean_t bvalue;
  int ivalue;
  double rvalue;
  Mif_Complex_t cvalue;
  char *svalue;
  void *pvalue;
};

/* One entry per port of the model; allowed_type and allowed_type_str are arrays of
   num_allowed_types elements. */
typedef struct {
  char *name, *description;
  Mif_Dir_t direction;
  Mif_Port_Type_t default_port_type;
  char *default_type;
  int num_allowed_types;
  Mif_Port_Type_t *allowed_type;
  char **allowed_type_str;
  Mif_Boolean_t is_array, has_lower_bound;
  int lower_bound;
  Mif_Boolean_t has_upper_bound;
  int upper_bound;
  Mif_Boolean_t null_allowed;
} Mif_Conn_Info_t;

/* Fields appear in the order the generated positional initializers fill them: name, description,
   data_type, default_count, default_values, then the limit and bound flags. */
typedef struct {
  char *name, *description;
  Mif_Data_Type_t data_type;
  int default_count;
  /* Points to default_count elements; a parameter without defaults has a count of 0 and NULL here. */
  union Mif_Parse_Value *default_values;
  Mif_Boolean_t has_lower_limit;
  union Mif_Parse_Value lower_limit;
  Mif_Boolean_t has_upper_limit;
  union Mif_Parse_Value upper_limit;
  Mif_Boolean_t is_array, has_conn_ref;
  int conn_ref;
  Mif_Boolean_t has_lower_bound;
  int lower_bound;
  Mif_Boolean_t has_upper_bound;
  int upper_bound;
  Mif_Boolean_t null_allowed;
} Mif_Param_Info_t;

typedef struct {
  char *name, *description;
  Mif_Data_Type_t data_type;
  Mif_Boolean_t is_array;
} Mif_Inst_Var_Info_t;

typedef struct { int state, strength; } Digital_t;
typedef struct { double *port; } Mif_Partial_t;
typedef struct { Mif_Complex_t *port; } Mif_AC_Gain_t;
typedef struct {
  union Mif_Value input, output;
  Mif_Partial_t *partial;
  Mif_AC_Gain_t *ac_gain;
  double delay;
  Mif_Boolean_t changed;
  char *type_str;
  double load, total_load;
  char *msg;
} Mif_Port_Data_t;
/* The data blocks pair a size with an element array so a model can index ports, parameter elements
   or static-variable elements. */
typedef struct { int size; Mif_Boolean_t is_null; Mif_Port_Data_t **port; } Mif_Conn_Data_t;
typedef struct { int size; Mif_Boolean_t is_null; union Mif_Value *element; } Mif_Param_Data_t;
typedef struct { int size; union Mif_Value *element; } Mif_Inst_Var_Data_t;
typedef struct {
  Mif_Boolean_t init, anal_init;
  int anal_type, call_type;
  double time, frequency, temperature, t[8];
} Mif_Circ_Data_t;
typedef struct Mif_Private {
  Mif_Circ_Data_t circuit;
  Mif_Conn_Data_t **conn;
  Mif_Param_Data_t **param;
  Mif_Inst_Var_Data_t **inst_var;
  /* An array of callbacks, each taking the instance block and an int. */
  void (**callback)(struct Mif_Private *, int);
} Mif_Private_t;

/* One row of a SPICE parameter table: keyword, id, a flag word and a description. */
typedef struct { char *keyword; int id, type; char *description; } IFparm;
#define IF_FLAG 1
#define IF_INTEGER 2
#define IF_REAL 4
#define IF_COMPLEX 8
#define IF_STRING 16
/* These bits are ORed into the type flag word beside the data-type bits above. */
#define IF_VECTOR 0x8000
#define IF_SET 0x2000
#define IF_ASK 0x1000
/* IOP marks a row as both settable and askable, OP as askable only; each keeps the data-type bits
   of c. */
#define IOP(a, b, c, d) { a, b, (c) | IF_SET | IF_ASK, d }
#define OP(a, b, c, d) { a, b, (c) | IF_ASK, d }

typedef struct { int dummy; } MIFinstance;
typedef struct { int dummy; } MIFmodel;

/* The device record; DEVpublic carries the model's tables and counts, and a model without
   parameters or static variables gets NULL pointers there. */
typedef struct {
  struct {
    char *name, *description;
    int *terms, *numNames;
    char **termNames;
    int *numInstanceParms;
    IFparm *instanceParms;
    int *numModelParms;
    IFparm *modelParms;
    int flags;
    void (*cm_func)(Mif_Private_t *);
    int num_conn;
    Mif_Conn_Info_t *conn;
    int num_param;
    Mif_Param_Info_t *param;
    int num_inst_var;
    Mif_Inst_Var_Info_t *inst_var;
  } DEVpublic;
  void *DEVparam, *DEVpzSetup, *DEVtemperature, *DEVfindBranch, *DEVaccept, *DEVdestroy,
      *DEVsetic, *DEVpzLoad, *DEVsenSetup, *DEVsenLoad, *DEVsenUpdate, *DEVsenAcLoad,
      *DEVsenPrint, *DEVsenTrunc, *DEVdisto, *DEVnoise, *DEVsoaCheck;
  /* Each hook is a pointer to a function taking no arguments and returning int, the same shape as
     the MIF functions declared below, so generated code can store their addresses. */
  int (*DEVmodParam)(void), (*DEVload)(void), (*DEVsetup)(void), (*DEVunsetup)(void),
      (*DEVtrunc)(void), (*DEVacLoad)(void), (*DEVmodDelete)(void), (*DEVdelete)(void),
      (*DEVask)(void), (*DEVmodAsk)(void), (*DEVconvTest)(void);
  int *DEVinstSize, *DEVmodSize;
} SPICEdev;

/* These prototypes let the compiled tables take these functions' addresses without any definitions
   being linked. */
int MIFmParam(void);
int MIFload(void);
int MIFsetup(void);
int MIFunsetup(void);
int MIFtrunc(void);
int MIFmDelete(void);
int MIFdelete(void);
int MIFask(void);
int MIFmAsk(void);
int MIFconvTest(void);
#endif
