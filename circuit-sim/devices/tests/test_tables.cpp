// Parameter tables of every registered basic device: rows decode to valid direction and
// type words, aliases follow the row they share an id with, and the records carry the
// names and terminal counts the registry expects.

#include <gtest/gtest.h>

#include <cstring>

#include "devkit.h"

namespace {

void checkTable(const char* dev, const IFparm* rows, int count) {
  for (int i = 0; i < count; i++) {
    const IFparm& p = rows[i];
    SCOPED_TRACE(std::string(dev) + " row " + p.keyword);
    EXPECT_NE(p.dataType & (IF_SET | IF_ASK), 0) << "no direction";
    EXPECT_NE(p.dataType & (IF_VARTYPES | IF_VECTOR), 0) << "no type";
    if (p.dataType & IF_REDUNDANT) {
      ASSERT_GT(i, 0);
      EXPECT_EQ(rows[i - 1].id, p.id) << "alias does not follow its principal row";
    }
  }
}

TEST(Tables, EveryRegisteredDeviceHasConsistentRows) {
  devkit::install();
  int filled = 0;
  for (int k = 0; k < DEVKIND_BUILTIN_COUNT; k++) {
    SPICEdev* d = DEVices[k];
    if (!d->DEVinstSize) continue;  // family not in this library
    filled++;
    checkTable(d->DEVpublic.name, d->DEVpublic.instanceParms, *d->DEVpublic.numInstanceParms);
    if (d->DEVpublic.numModelParms && *d->DEVpublic.numModelParms)
      checkTable(d->DEVpublic.name, d->DEVpublic.modelParms, *d->DEVpublic.numModelParms);
  }
  EXPECT_GE(filled, 1);
}

struct Expect {
  const char* name;
  int instParms;
  int modParms;
  int flags;
};

TEST(Tables, RowCountsAndFlagsMatchTheRegistry) {
  devkit::install();
  // The instance and model row counts of each kind, as the device listing reports them.
  const Expect cases[] = {
      {"Resistor", 25, 22, 0}, {"Capacitor", 22, 19, 0}, {"Inductor", 22, 10, 0}, {"mutual", 11, 0, 0},
      {"VCCS", 16, 0, 1},      {"VCVS", 15, 0, 1},       {"CCCS", 15, 0, 1},      {"CCVS", 14, 0, 1},
      {"Vsource", 31, 0, 1},   {"Isource", 27, 0, 1},    {"Switch", 8, 7, 0},     {"CSwitch", 7, 7, 0},
      {"Diode", 31, 86, 1},    {"Tranline", 17, 0, 0},
  };
  for (const Expect& e : cases) {
    int k = CKTkindIndex(e.name);
    ASSERT_GE(k, 0) << e.name;
    SPICEdev* d = DEVices[k];
    if (!d->DEVinstSize) continue;
    EXPECT_EQ(*d->DEVpublic.numInstanceParms, e.instParms) << e.name;
    int mp = d->DEVpublic.numModelParms ? *d->DEVpublic.numModelParms : 0;
    EXPECT_EQ(mp, e.modParms) << e.name;
    EXPECT_EQ(d->DEVpublic.flags, e.flags) << e.name;
  }
}

TEST(Tables, FlagLettersDecodeToTheirBits) {
  devkit::install();
  SPICEdev* r = DEVices[CKTkindIndex("Resistor")];
  ASSERT_NE(r->DEVinstSize, nullptr);
  const IFparm* rows = r->DEVpublic.instanceParms;
  EXPECT_STREQ(rows[1].keyword, "r");
  EXPECT_EQ(rows[1].dataType, IF_SET | IF_ASK | IF_REAL | IF_PRINCIPAL | IF_REDUNDANT);
  EXPECT_STREQ(rows[2].keyword, "ac");
  EXPECT_EQ(rows[2].dataType, IF_SET | IF_ASK | IF_REAL | IF_AC_ONLY);
  EXPECT_STREQ(rows[3].keyword, "temp");
  EXPECT_EQ(rows[3].dataType, IF_SET | IF_ASK | IF_REAL | IF_UNINTERESTING | IF_UNIMPORTANT);
}

}  // namespace
