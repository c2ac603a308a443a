#include "orbit/sgp4.h"

#include <cmath>

namespace vormak {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDeg2Rad = kPi / 180.0;
constexpr double kX2o3 = 2.0 / 3.0;

// x modulo m with the sign of m, as the published code's language takes it.
double Mod(double x, double m) {
  const double r = std::fmod(x, m);
  return (r != 0 && ((r < 0) != (m < 0))) ? r + m : r;
}

// The deep-space common items both the secular and the periodic parts use.
struct Common {
  double snodm, cnodm, sinim, cosim, sinomm, cosomm, day, em, emsq, gam, rtemsq;
  double s1, s2, s3, s4, s5, s6, s7, ss1, ss2, ss3, ss4, ss5, ss6, ss7;
  double sz1, sz2, sz3, sz11, sz12, sz13, sz21, sz22, sz23, sz31, sz32, sz33;
  double nm, z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
};

}  // namespace

double Sgp4::SiderealTime(double jdut1) {
  const double tut1 = (jdut1 - 2451545.0) / 36525.0;
  double temp = -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1 +
                (876600.0 * 3600 + 8640184.812866) * tut1 + 67310.54841;
  temp = Mod(temp * kDeg2Rad / 240.0, kTwoPi);
  if (temp < 0.0) temp += kTwoPi;
  return temp;
}

void Sgp4::Periodics(double t, bool init, double& ep, double& inclp, double& nodep, double& argpp,
                     double& mp) const {
  const State& s = s_;
  constexpr double zns = 1.19459e-5, zes = 0.01675, znl = 1.5835218e-4, zel = 0.05490;
  double zm = init ? s.zmos : s.zmos + zns * t;
  double zf = zm + 2.0 * zes * std::sin(zm);
  double sinzf = std::sin(zf);
  double f2 = 0.5 * sinzf * sinzf - 0.25;
  double f3 = -0.5 * sinzf * std::cos(zf);
  const double ses = s.se2 * f2 + s.se3 * f3;
  const double sis = s.si2 * f2 + s.si3 * f3;
  const double sls = s.sl2 * f2 + s.sl3 * f3 + s.sl4 * sinzf;
  const double sghs = s.sgh2 * f2 + s.sgh3 * f3 + s.sgh4 * sinzf;
  const double shs = s.sh2 * f2 + s.sh3 * f3;
  zm = init ? s.zmol : s.zmol + znl * t;
  zf = zm + 2.0 * zel * std::sin(zm);
  sinzf = std::sin(zf);
  f2 = 0.5 * sinzf * sinzf - 0.25;
  f3 = -0.5 * sinzf * std::cos(zf);
  const double sel = s.ee2 * f2 + s.e3 * f3;
  const double sil = s.xi2 * f2 + s.xi3 * f3;
  const double sll = s.xl2 * f2 + s.xl3 * f3 + s.xl4 * sinzf;
  const double sghl = s.xgh2 * f2 + s.xgh3 * f3 + s.xgh4 * sinzf;
  const double shll = s.xh2 * f2 + s.xh3 * f3;
  double pe = ses + sel;
  double pinc = sis + sil;
  double pl = sls + sll;
  double pgh = sghs + sghl;
  double ph = shs + shll;
  if (init) return;
  pe -= s.peo;
  pinc -= s.pinco;
  pl -= s.plo;
  pgh -= s.pgho;
  ph -= s.pho;
  inclp += pinc;
  ep += pe;
  const double sinip = std::sin(inclp);
  const double cosip = std::cos(inclp);
  // The Lyddane choice with the perturbed inclination, as GSFC's version.
  if (inclp >= 0.2) {
    ph /= sinip;
    pgh -= cosip * ph;
    argpp += pgh;
    nodep += ph;
    mp += pl;
  } else {
    const double sinop = std::sin(nodep);
    const double cosop = std::cos(nodep);
    double alfdp = sinip * sinop;
    double betdp = sinip * cosop;
    const double dalf = ph * cosop + pinc * cosip * sinop;
    const double dbet = -ph * sinop + pinc * cosip * cosop;
    alfdp += dalf;
    betdp += dbet;
    nodep = std::fmod(nodep, kTwoPi);
    const double xls = mp + argpp + pl + pgh + (cosip - pinc * sinip) * nodep;
    const double xnoh = nodep;
    nodep = std::atan2(alfdp, betdp);
    if (std::fabs(xnoh - nodep) > kPi) {
      nodep += nodep < xnoh ? kTwoPi : -kTwoPi;
    }
    mp += pl;
    argpp = xls - mp - cosip * nodep;
  }
}

Sgp4::Sgp4(const MeanElements& el) {
  State& s = s_;
  // WGS-72.
  s.mu = 398600.8;
  s.radiusearthkm = 6378.135;
  s.xke = 60.0 / std::sqrt(s.radiusearthkm * s.radiusearthkm * s.radiusearthkm / s.mu);
  s.tumin = 1.0 / s.xke;
  s.j2 = 0.001082616;
  s.j3 = -0.00000253881;
  s.j4 = -0.00000165597;
  s.j3oj2 = s.j3 / s.j2;

  s.method = 'n';
  s.bstar = el.bstar;
  s.ecco = el.ecco;
  s.argpo = el.argpo;
  s.inclo = el.inclo;
  s.mo = el.mo;
  s.noKozai = el.noKozai;
  s.nodeo = el.nodeo;
  const double epoch = el.epoch;

  const double ss = 78.0 / s.radiusearthkm + 1.0;
  const double qzms2ttemp = (120.0 - 78.0) / s.radiusearthkm;
  const double qzms2t = qzms2ttemp * qzms2ttemp * qzms2ttemp * qzms2ttemp;
  constexpr double temp4 = 1.5e-12;

  // initl: the un-Kozai'd mean motion and what follows from it.
  const double eccsq = s.ecco * s.ecco;
  const double omeosq = 1.0 - eccsq;
  const double rteosq = std::sqrt(omeosq);
  const double cosio = std::cos(s.inclo);
  const double cosio2 = cosio * cosio;
  const double ak = std::pow(s.xke / s.noKozai, kX2o3);
  const double d1 = 0.75 * s.j2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
  double del = d1 / (ak * ak);
  const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
  del = d1 / (adel * adel);
  s.noUnkozai = s.noKozai / (1.0 + del);
  const double ao = std::pow(s.xke / s.noUnkozai, kX2o3);
  const double sinio = std::sin(s.inclo);
  const double po = ao * omeosq;
  const double con42 = 1.0 - 5.0 * cosio2;
  s.con41 = -con42 - cosio2 - cosio2;
  const double posq = po * po;
  const double rp = ao * (1.0 - s.ecco);
  s.gsto = SiderealTime(epoch + 2433281.5);

  if (omeosq >= 0.0 || s.noUnkozai >= 0.0) {
    s.isimp = rp < 220.0 / s.radiusearthkm + 1.0 ? 1 : 0;
    double sfour = ss;
    double qzms24 = qzms2t;
    const double perige = (rp - 1.0) * s.radiusearthkm;
    if (perige < 156.0) {
      sfour = perige - 78.0;
      if (perige < 98.0) sfour = 20.0;
      const double qzms24temp = (120.0 - sfour) / s.radiusearthkm;
      qzms24 = qzms24temp * qzms24temp * qzms24temp * qzms24temp;
      sfour = sfour / s.radiusearthkm + 1.0;
    }
    const double pinvsq = 1.0 / posq;
    const double tsi = 1.0 / (ao - sfour);
    s.eta = ao * s.ecco * tsi;
    const double etasq = s.eta * s.eta;
    const double eeta = s.ecco * s.eta;
    const double psisq = std::fabs(1.0 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4.0);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 = coef1 * s.noUnkozai *
                       (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                        0.375 * s.j2 * tsi / psisq * s.con41 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    s.cc1 = s.bstar * cc2;
    double cc3 = 0.0;
    if (s.ecco > 1.0e-4) cc3 = -2.0 * coef * tsi * s.j3oj2 * s.noUnkozai * sinio / s.ecco;
    s.x1mth2 = 1.0 - cosio2;
    s.cc4 =
        2.0 * s.noUnkozai * coef1 * ao * omeosq *
        (s.eta * (2.0 + 0.5 * etasq) + s.ecco * (0.5 + 2.0 * etasq) -
         s.j2 * tsi / (ao * psisq) *
             (-3.0 * s.con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
              0.75 * s.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * s.argpo)));
    s.cc5 = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
    const double cosio4 = cosio2 * cosio2;
    const double temp1 = 1.5 * s.j2 * pinvsq * s.noUnkozai;
    const double temp2 = 0.5 * temp1 * s.j2 * pinvsq;
    const double temp3 = -0.46875 * s.j4 * pinvsq * pinvsq * s.noUnkozai;
    s.mdot = s.noUnkozai + 0.5 * temp1 * rteosq * s.con41 +
             0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
    s.argpdot = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
                temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
    const double xhdot1 = -temp1 * cosio;
    s.nodedot =
        xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
    const double xpidot = s.argpdot + s.nodedot;
    s.omgcof = s.bstar * cc3 * std::cos(s.argpo);
    s.xmcof = 0.0;
    if (s.ecco > 1.0e-4) s.xmcof = -kX2o3 * coef * s.bstar / eeta;
    s.nodecf = 3.5 * omeosq * xhdot1 * s.cc1;
    s.t2cof = 1.5 * s.cc1;
    s.xlcof = std::fabs(cosio + 1.0) > 1.5e-12
                  ? -0.25 * s.j3oj2 * sinio * (3.0 + 5.0 * cosio) / (1.0 + cosio)
                  : -0.25 * s.j3oj2 * sinio * (3.0 + 5.0 * cosio) / temp4;
    s.aycof = -0.5 * s.j3oj2 * sinio;
    const double delmotemp = 1.0 + s.eta * std::cos(s.mo);
    s.delmo = delmotemp * delmotemp * delmotemp;
    s.sinmao = std::sin(s.mo);
    s.x7thm1 = 7.0 * cosio2 - 1.0;

    // Deep space: a period of 225 minutes or more.
    if (2 * kPi / s.noUnkozai >= 225.0) {
      s.method = 'd';
      s.isimp = 1;
      const double tc = 0.0;
      double inclm = s.inclo;
      Common c{};
      {  // dscom
        constexpr double zes = 0.01675, zel = 0.05490, c1ss = 2.9864797e-6, c1l = 4.7968065e-7,
                         zsinis = 0.39785416, zcosis = 0.91744867, zcosgs = 0.1945905,
                         zsings = -0.98088458;
        c.nm = s.noUnkozai;
        c.em = s.ecco;
        c.snodm = std::sin(s.nodeo);
        c.cnodm = std::cos(s.nodeo);
        c.sinomm = std::sin(s.argpo);
        c.cosomm = std::cos(s.argpo);
        c.sinim = std::sin(s.inclo);
        c.cosim = std::cos(s.inclo);
        c.emsq = c.em * c.em;
        const double betasq = 1.0 - c.emsq;
        c.rtemsq = std::sqrt(betasq);
        s.peo = s.pinco = s.plo = s.pgho = s.pho = 0.0;
        c.day = epoch + 18261.5 + tc / 1440.0;
        const double xnodce = Mod(4.5236020 - 9.2422029e-4 * c.day, kTwoPi);
        const double stem = std::sin(xnodce);
        const double ctem = std::cos(xnodce);
        const double zcosil = 0.91375164 - 0.03568096 * ctem;
        const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
        const double zsinhl = 0.089683511 * stem / zsinil;
        const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
        c.gam = 5.8351514 + 0.0019443680 * c.day;
        double zx = 0.39785416 * stem / zsinil;
        const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
        zx = std::atan2(zx, zy);
        zx = c.gam + zx - xnodce;
        const double zcosgl = std::cos(zx);
        const double zsingl = std::sin(zx);
        double zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis;
        double zcosh = c.cnodm, zsinh = c.snodm;
        double cc = c1ss;
        const double xnoi = 1.0 / c.nm;
        for (int lsflg = 1; lsflg <= 2; ++lsflg) {
          const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
          const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
          const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
          const double a8 = zsing * zsini;
          const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
          const double a10 = zcosg * zsini;
          const double a2 = c.cosim * a7 + c.sinim * a8;
          const double a4 = c.cosim * a9 + c.sinim * a10;
          const double a5 = -c.sinim * a7 + c.cosim * a8;
          const double a6 = -c.sinim * a9 + c.cosim * a10;
          const double x1 = a1 * c.cosomm + a2 * c.sinomm;
          const double x2 = a3 * c.cosomm + a4 * c.sinomm;
          const double x3 = -a1 * c.sinomm + a2 * c.cosomm;
          const double x4 = -a3 * c.sinomm + a4 * c.cosomm;
          const double x5 = a5 * c.sinomm;
          const double x6 = a6 * c.sinomm;
          const double x7 = a5 * c.cosomm;
          const double x8 = a6 * c.cosomm;
          c.z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
          c.z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
          c.z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
          c.z1 = 3.0 * (a1 * a1 + a2 * a2) + c.z31 * c.emsq;
          c.z2 = 6.0 * (a1 * a3 + a2 * a4) + c.z32 * c.emsq;
          c.z3 = 3.0 * (a3 * a3 + a4 * a4) + c.z33 * c.emsq;
          c.z11 = -6.0 * a1 * a5 + c.emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
          c.z12 = -6.0 * (a1 * a6 + a3 * a5) +
                  c.emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
          c.z13 = -6.0 * a3 * a6 + c.emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
          c.z21 = 6.0 * a2 * a5 + c.emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
          c.z22 = 6.0 * (a4 * a5 + a2 * a6) +
                  c.emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
          c.z23 = 6.0 * a4 * a6 + c.emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
          c.z1 = c.z1 + c.z1 + betasq * c.z31;
          c.z2 = c.z2 + c.z2 + betasq * c.z32;
          c.z3 = c.z3 + c.z3 + betasq * c.z33;
          c.s3 = cc * xnoi;
          c.s2 = -0.5 * c.s3 / c.rtemsq;
          c.s4 = c.s3 * c.rtemsq;
          c.s1 = -15.0 * c.em * c.s4;
          c.s5 = x1 * x3 + x2 * x4;
          c.s6 = x2 * x3 + x1 * x4;
          c.s7 = x2 * x4 - x1 * x3;
          if (lsflg == 1) {
            c.ss1 = c.s1;
            c.ss2 = c.s2;
            c.ss3 = c.s3;
            c.ss4 = c.s4;
            c.ss5 = c.s5;
            c.ss6 = c.s6;
            c.ss7 = c.s7;
            c.sz1 = c.z1;
            c.sz2 = c.z2;
            c.sz3 = c.z3;
            c.sz11 = c.z11;
            c.sz12 = c.z12;
            c.sz13 = c.z13;
            c.sz21 = c.z21;
            c.sz22 = c.z22;
            c.sz23 = c.z23;
            c.sz31 = c.z31;
            c.sz32 = c.z32;
            c.sz33 = c.z33;
            zcosg = zcosgl;
            zsing = zsingl;
            zcosi = zcosil;
            zsini = zsinil;
            zcosh = zcoshl * c.cnodm + zsinhl * c.snodm;
            zsinh = c.snodm * zcoshl - c.cnodm * zsinhl;
            cc = c1l;
          }
        }
        s.zmol = Mod(4.7199672 + 0.22997150 * c.day - c.gam, kTwoPi);
        s.zmos = Mod(6.2565837 + 0.017201977 * c.day, kTwoPi);
        s.se2 = 2.0 * c.ss1 * c.ss6;
        s.se3 = 2.0 * c.ss1 * c.ss7;
        s.si2 = 2.0 * c.ss2 * c.sz12;
        s.si3 = 2.0 * c.ss2 * (c.sz13 - c.sz11);
        s.sl2 = -2.0 * c.ss3 * c.sz2;
        s.sl3 = -2.0 * c.ss3 * (c.sz3 - c.sz1);
        s.sl4 = -2.0 * c.ss3 * (-21.0 - 9.0 * c.emsq) * zes;
        s.sgh2 = 2.0 * c.ss4 * c.sz32;
        s.sgh3 = 2.0 * c.ss4 * (c.sz33 - c.sz31);
        s.sgh4 = -18.0 * c.ss4 * zes;
        s.sh2 = -2.0 * c.ss2 * c.sz22;
        s.sh3 = -2.0 * c.ss2 * (c.sz23 - c.sz21);
        s.ee2 = 2.0 * c.s1 * c.s6;
        s.e3 = 2.0 * c.s1 * c.s7;
        s.xi2 = 2.0 * c.s2 * c.z12;
        s.xi3 = 2.0 * c.s2 * (c.z13 - c.z11);
        s.xl2 = -2.0 * c.s3 * c.z2;
        s.xl3 = -2.0 * c.s3 * (c.z3 - c.z1);
        s.xl4 = -2.0 * c.s3 * (-21.0 - 9.0 * c.emsq) * zel;
        s.xgh2 = 2.0 * c.s4 * c.z32;
        s.xgh3 = 2.0 * c.s4 * (c.z33 - c.z31);
        s.xgh4 = -18.0 * c.s4 * zel;
        s.xh2 = -2.0 * c.s2 * c.z22;
        s.xh3 = -2.0 * c.s2 * (c.z23 - c.z21);
      }
      // The periodics at the epoch change nothing here (init).
      {  // dsinit
        constexpr double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7,
                         root22 = 1.7891679e-6, root44 = 7.3636953e-9, root54 = 2.1765803e-9,
                         rptim = 4.37526908801129966e-3, root32 = 3.7393792e-7,
                         root52 = 1.1428639e-7, znl = 1.5835218e-4, zns = 1.19459e-5;
        double em = c.em, emsq = c.emsq;
        const double nm = c.nm;
        const double cosim = c.cosim, sinim = c.sinim;
        s.irez = 0;
        if (0.0034906585 < nm && nm < 0.0052359877) s.irez = 1;
        if (8.26e-3 <= nm && nm <= 9.24e-3 && em >= 0.5) s.irez = 2;
        const double ses = c.ss1 * zns * c.ss5;
        const double sis = c.ss2 * zns * (c.sz11 + c.sz13);
        const double sls = -zns * c.ss3 * (c.sz1 + c.sz3 - 14.0 - 6.0 * emsq);
        const double sghs = c.ss4 * zns * (c.sz31 + c.sz33 - 6.0);
        double shs = -zns * c.ss2 * (c.sz21 + c.sz23);
        if (inclm < 5.2359877e-2 || inclm > kPi - 5.2359877e-2) shs = 0.0;
        if (sinim != 0.0) shs = shs / sinim;
        const double sgs = sghs - cosim * shs;
        s.dedt = ses + c.s1 * znl * c.s5;
        s.didt = sis + c.s2 * znl * (c.z11 + c.z13);
        s.dmdt = sls - znl * c.s3 * (c.z1 + c.z3 - 14.0 - 6.0 * emsq);
        const double sghl = c.s4 * znl * (c.z31 + c.z33 - 6.0);
        double shll = -znl * c.s2 * (c.z21 + c.z23);
        if (inclm < 5.2359877e-2 || inclm > kPi - 5.2359877e-2) shll = 0.0;
        s.domdt = sgs + sghl;
        s.dnodt = shs;
        if (sinim != 0.0) {
          s.domdt = s.domdt - cosim / sinim * shll;
          s.dnodt = s.dnodt + shll / sinim;
        }
        const double theta = Mod(s.gsto + tc * rptim, kTwoPi);
        // At t = 0 the secular rates add nothing to the elements.
        if (s.irez != 0) {
          const double aonv = std::pow(nm / s.xke, kX2o3);
          if (s.irez == 2) {
            const double cosisq = cosim * cosim;
            const double emo = em;
            em = s.ecco;
            const double emsqo = emsq;
            emsq = eccsq;
            const double eoc = em * emsq;
            const double g201 = -0.306 - (em - 0.64) * 0.440;
            double g211, g310, g322, g410, g422, g520, g533, g521, g532;
            if (em <= 0.65) {
              g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
              g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
              g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
              g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
              g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
              g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
            } else {
              g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
              g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
              g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
              g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
              g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
              g520 = em > 0.715 ? -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc
                                : 1464.74 - 4664.75 * em + 3763.64 * emsq;
            }
            if (em < 0.7) {
              g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
              g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
              g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
            } else {
              g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
              g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
              g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
            }
            const double sini2 = sinim * sinim;
            const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
            const double f221 = 1.5 * sini2;
            const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
            const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
            const double f441 = 35.0 * sini2 * f220;
            const double f442 = 39.3750 * sini2 * sini2;
            const double f522 = 9.84375 * sinim *
                                (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) +
                                 0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
            const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                         6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
            const double f542 =
                29.53125 * sinim *
                (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
            const double f543 =
                29.53125 * sinim *
                (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
            const double xno2 = nm * nm;
            const double ainv2 = aonv * aonv;
            double rt1 = 3.0 * xno2 * ainv2;
            double rt = rt1 * root22;
            s.d2201 = rt * f220 * g201;
            s.d2211 = rt * f221 * g211;
            rt1 = rt1 * aonv;
            rt = rt1 * root32;
            s.d3210 = rt * f321 * g310;
            s.d3222 = rt * f322 * g322;
            rt1 = rt1 * aonv;
            rt = 2.0 * rt1 * root44;
            s.d4410 = rt * f441 * g410;
            s.d4422 = rt * f442 * g422;
            rt1 = rt1 * aonv;
            rt = rt1 * root52;
            s.d5220 = rt * f522 * g520;
            s.d5232 = rt * f523 * g532;
            rt = 2.0 * rt1 * root54;
            s.d5421 = rt * f542 * g521;
            s.d5433 = rt * f543 * g533;
            s.xlamo = Mod(s.mo + s.nodeo + s.nodeo - theta - theta, kTwoPi);
            s.xfact = s.mdot + s.dmdt + 2.0 * (s.nodedot + s.dnodt - rptim) - s.noUnkozai;
            em = emo;
            emsq = emsqo;
          }
          if (s.irez == 1) {
            const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
            const double g310 = 1.0 + 2.0 * emsq;
            const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
            const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
            const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
            double f330 = 1.0 + cosim;
            f330 = 1.875 * f330 * f330 * f330;
            s.del1 = 3.0 * nm * nm * aonv * aonv;
            s.del2 = 2.0 * s.del1 * f220 * g200 * q22;
            s.del3 = 3.0 * s.del1 * f330 * g300 * q33 * aonv;
            s.del1 = s.del1 * f311 * g310 * q31 * aonv;
            s.xlamo = Mod(s.mo + s.nodeo + s.argpo - theta, kTwoPi);
            s.xfact = s.mdot + xpidot - rptim + s.dmdt + s.domdt + s.dnodt - s.noUnkozai;
          }
          s.xli = s.xlamo;
          s.xni = s.noUnkozai;
          s.atime = 0.0;
        }
      }
    }
    if (s.isimp != 1) {
      const double cc1sq = s.cc1 * s.cc1;
      s.d2 = 4.0 * ao * tsi * cc1sq;
      const double temp = s.d2 * tsi * s.cc1 / 3.0;
      s.d3 = (17.0 * ao + sfour) * temp;
      s.d4 = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * s.cc1;
      s.t3cof = s.d2 + 2.0 * cc1sq;
      s.t4cof = 0.25 * (3.0 * s.d3 + s.cc1 * (12.0 * s.d2 + 10.0 * cc1sq));
      s.t5cof = 0.2 * (3.0 * s.d4 + 12.0 * s.cc1 * s.d3 + 6.0 * s.d2 * s.d2 +
                       15.0 * cc1sq * (2.0 * s.d2 + cc1sq));
    }
  }
  Error error = Error::None;
  Propagate(0.0, &error);
  initError_ = error;
}

void Sgp4::ResonanceRates(double xli, double xni, double atime, double& xndt, double& xldot,
                          double& xnddt) const {
  const State& s = s_;
  constexpr double fasx2 = 0.13130908, fasx4 = 2.8843198, fasx6 = 0.37448087, g22 = 5.7686396,
                   g32 = 0.95240898, g44 = 1.8014998, g52 = 1.0508330, g54 = 4.4108898;
  if (s.irez != 2) {
    xndt = s.del1 * std::sin(xli - fasx2) + s.del2 * std::sin(2.0 * (xli - fasx4)) +
           s.del3 * std::sin(3.0 * (xli - fasx6));
    xldot = xni + s.xfact;
    xnddt = s.del1 * std::cos(xli - fasx2) + 2.0 * s.del2 * std::cos(2.0 * (xli - fasx4)) +
            3.0 * s.del3 * std::cos(3.0 * (xli - fasx6));
    xnddt = xnddt * xldot;
    return;
  }
  const double xomi = s.argpo + s.argpdot * atime;
  const double x2omi = xomi + xomi;
  const double x2li = xli + xli;
  xndt = s.d2201 * std::sin(x2omi + xli - g22) + s.d2211 * std::sin(xli - g22) +
         s.d3210 * std::sin(xomi + xli - g32) + s.d3222 * std::sin(-xomi + xli - g32) +
         s.d4410 * std::sin(x2omi + x2li - g44) + s.d4422 * std::sin(x2li - g44) +
         s.d5220 * std::sin(xomi + xli - g52) + s.d5232 * std::sin(-xomi + xli - g52) +
         s.d5421 * std::sin(xomi + x2li - g54) + s.d5433 * std::sin(-xomi + x2li - g54);
  xldot = xni + s.xfact;
  xnddt = s.d2201 * std::cos(x2omi + xli - g22) + s.d2211 * std::cos(xli - g22) +
          s.d3210 * std::cos(xomi + xli - g32) + s.d3222 * std::cos(-xomi + xli - g32) +
          s.d5220 * std::cos(xomi + xli - g52) + s.d5232 * std::cos(-xomi + xli - g52) +
          2.0 * (s.d4410 * std::cos(x2omi + x2li - g44) + s.d4422 * std::cos(x2li - g44) +
                 s.d5421 * std::cos(xomi + x2li - g54) + s.d5433 * std::cos(-xomi + x2li - g54));
  xnddt = xnddt * xldot;
}

Sgp4::Resonance Sgp4::ResonanceAfter(std::size_t steps, double direction) const {
  constexpr double stepp = 720.0, step2 = 259200.0;
  const std::lock_guard lock(cache_->mutex);
  std::vector<Resonance>& kept = direction > 0 ? cache_->forward : cache_->backward;
  if (kept.empty()) kept.push_back({s_.xlamo, s_.noUnkozai});
  while (kept.size() <= steps) {
    const Resonance last = kept.back();
    const double atime = direction * stepp * static_cast<double>(kept.size() - 1);
    double xndt = 0.0, xldot = 0.0, xnddt = 0.0;
    ResonanceRates(last.xli, last.xni, atime, xndt, xldot, xnddt);
    const double delt = direction * stepp;
    kept.push_back(
        {last.xli + xldot * delt + xndt * step2, last.xni + xndt * delt + xnddt * step2});
  }
  return kept[steps];
}

std::optional<TemeState> Sgp4::Propagate(double t, Error* error) const {
  const State& s = s_;
  if (error != nullptr) *error = Error::None;
  const auto fail = [error](Error e) {
    if (error != nullptr) *error = e;
    return std::nullopt;
  };
  constexpr double temp4 = 1.5e-12;
  const double vkmpersec = s.radiusearthkm * s.xke / 60.0;
  double aycof = s.aycof, xlcof = s.xlcof, con41 = s.con41, x1mth2 = s.x1mth2, x7thm1 = s.x7thm1;

  const double xmdf = s.mo + s.mdot * t;
  const double argpdf = s.argpo + s.argpdot * t;
  const double nodedf = s.nodeo + s.nodedot * t;
  double argpm = argpdf;
  double mm = xmdf;
  const double t2 = t * t;
  double nodem = nodedf + s.nodecf * t2;
  double tempa = 1.0 - s.cc1 * t;
  double tempe = s.bstar * s.cc4 * t;
  double templ = s.t2cof * t2;
  if (s.isimp != 1) {
    const double delomg = s.omgcof * t;
    const double delmtemp = 1.0 + s.eta * std::cos(xmdf);
    const double delm = s.xmcof * (delmtemp * delmtemp * delmtemp - s.delmo);
    const double temp = delomg + delm;
    mm = xmdf + temp;
    argpm = argpdf - temp;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    tempa = tempa - s.d2 * t2 - s.d3 * t3 - s.d4 * t4;
    tempe = tempe + s.bstar * s.cc5 * (std::sin(mm) - s.sinmao);
    templ = templ + s.t3cof * t3 + t4 * (s.t4cof + t * s.t5cof);
  }
  double nm = s.noUnkozai;
  double em = s.ecco;
  double inclm = s.inclo;
  if (s.method == 'd') {  // dspace: the resonance terms integrated from the epoch
    constexpr double rptim = 4.37526908801129966e-3, stepp = 720.0;
    const double tc = t;
    double dndt = 0.0;
    const double theta = Mod(s.gsto + tc * rptim, kTwoPi);
    em = em + s.dedt * t;
    inclm = inclm + s.didt * t;
    argpm = argpm + s.domdt * t;
    nodem = nodem + s.dnodt * t;
    mm = mm + s.dmdt * t;
    if (s.irez != 0) {
      // The resonance terms are integrated in steps of 720 minutes from the
      // epoch; the states at whole steps are kept, so a moment far from it
      // costs no more than one near it (the same numbers as integrating anew).
      const double direction = t > 0.0 ? 1.0 : -1.0;
      const auto steps = static_cast<std::size_t>(std::floor(std::fabs(t) / stepp));
      const Resonance at = ResonanceAfter(steps, direction);
      const double atime = direction * stepp * static_cast<double>(steps);
      const double xli = at.xli, xni = at.xni;
      double xndt = 0.0, xldot = 0.0, xnddt = 0.0;
      ResonanceRates(xli, xni, atime, xndt, xldot, xnddt);
      const double ft = t - atime;
      nm = xni + xndt * ft + xnddt * ft * ft * 0.5;
      const double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
      if (s.irez != 1) {
        mm = xl - 2.0 * nodem + 2.0 * theta;
      } else {
        mm = xl - nodem - argpm + theta;
      }
      dndt = nm - s.noUnkozai;
      nm = s.noUnkozai + dndt;
    }
  }
  if (nm <= 0.0) return fail(Error::MeanMotion);
  const double am = std::pow(s.xke / nm, kX2o3) * tempa * tempa;
  nm = s.xke / std::pow(am, 1.5);
  em = em - tempe;
  if (em >= 1.0 || em < -0.001) return fail(Error::Eccentricity);
  if (em < 1.0e-6) em = 1.0e-6;
  mm = mm + s.noUnkozai * templ;
  double xlm = mm + argpm + nodem;
  nodem = std::fmod(nodem, kTwoPi);
  argpm = Mod(argpm, kTwoPi);
  xlm = Mod(xlm, kTwoPi);
  mm = Mod(xlm - argpm - nodem, kTwoPi);

  double ep = em, xincp = inclm, argpp = argpm, nodep = nodem, mp = mm;
  double sinip = std::sin(inclm), cosip = std::cos(inclm);
  if (s.method == 'd') {
    Periodics(t, false, ep, xincp, nodep, argpp, mp);
    if (xincp < 0.0) {
      xincp = -xincp;
      nodep = nodep + kPi;
      argpp = argpp - kPi;
    }
    if (ep < 0.0 || ep > 1.0) return fail(Error::Perturbed);
    sinip = std::sin(xincp);
    cosip = std::cos(xincp);
    aycof = -0.5 * s.j3oj2 * sinip;
    xlcof = std::fabs(cosip + 1.0) > 1.5e-12
                ? -0.25 * s.j3oj2 * sinip * (3.0 + 5.0 * cosip) / (1.0 + cosip)
                : -0.25 * s.j3oj2 * sinip * (3.0 + 5.0 * cosip) / temp4;
  }
  const double axnl = ep * std::cos(argpp);
  double temp = 1.0 / (am * (1.0 - ep * ep));
  const double aynl = ep * std::sin(argpp) + temp * aycof;
  const double xl = mp + argpp + nodep + temp * xlcof * axnl;
  // Kepler's equation.
  const double u = Mod(xl - nodep, kTwoPi);
  double eo1 = u, tem5 = 9999.9, sineo1 = 0, coseo1 = 0;
  for (int ktr = 1; std::fabs(tem5) >= 1.0e-12 && ktr <= 10; ++ktr) {
    sineo1 = std::sin(eo1);
    coseo1 = std::cos(eo1);
    tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
    tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
    if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0.0 ? 0.95 : -0.95;
    eo1 = eo1 + tem5;
  }
  const double ecose = axnl * coseo1 + aynl * sineo1;
  const double esine = axnl * sineo1 - aynl * coseo1;
  const double el2 = axnl * axnl + aynl * aynl;
  const double pl = am * (1.0 - el2);
  if (pl < 0.0) return fail(Error::SemiLatus);
  const double rl = am * (1.0 - ecose);
  const double rdotl = std::sqrt(am) * esine / rl;
  const double rvdotl = std::sqrt(pl) / rl;
  const double betal = std::sqrt(1.0 - el2);
  temp = esine / (1.0 + betal);
  const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
  const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
  double su = std::atan2(sinu, cosu);
  const double sin2u = (cosu + cosu) * sinu;
  const double cos2u = 1.0 - 2.0 * sinu * sinu;
  temp = 1.0 / pl;
  const double temp1 = 0.5 * s.j2 * temp;
  const double temp2 = temp1 * temp;
  if (s.method == 'd') {
    const double cosisq = cosip * cosip;
    con41 = 3.0 * cosisq - 1.0;
    x1mth2 = 1.0 - cosisq;
    x7thm1 = 7.0 * cosisq - 1.0;
  }
  const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
  su = su - 0.25 * temp2 * x7thm1 * sin2u;
  const double xnode = nodep + 1.5 * temp2 * cosip * sin2u;
  const double xinc = xincp + 1.5 * temp2 * cosip * sinip * cos2u;
  const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / s.xke;
  const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / s.xke;
  const double sinsu = std::sin(su), cossu = std::cos(su);
  const double snod = std::sin(xnode), cnod = std::cos(xnode);
  const double sini = std::sin(xinc), cosi = std::cos(xinc);
  const double xmx = -snod * cosi;
  const double xmy = cnod * cosi;
  const double ux = xmx * sinsu + cnod * cossu;
  const double uy = xmy * sinsu + snod * cossu;
  const double uz = sini * sinsu;
  const double vx = xmx * cossu - cnod * sinsu;
  const double vy = xmy * cossu - snod * sinsu;
  const double vz = sini * cossu;
  if (mrt < 1.0) return fail(Error::Decayed);
  const double mr = mrt * s.radiusearthkm;
  TemeState state;
  state.r = {mr * ux, mr * uy, mr * uz};
  state.v = {(mvt * ux + rvdot * vx) * vkmpersec, (mvt * uy + rvdot * vy) * vkmpersec,
             (mvt * uz + rvdot * vz) * vkmpersec};
  return state;
}

}  // namespace vormak
