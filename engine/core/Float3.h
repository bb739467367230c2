#pragma once
// Plain value of three floats: every position, Euler-angle triple, scale and
// colour in meshes, cameras, lights and renderer operations.
//
//   ORVA_Float3 a;             (0, 0, 0); so is ORVA_Float3 a{}
//   ORVA_Float3 b(1, 2, 3);    the three values; so is ORVA_Float3 b{1, 2, 3}
//   ORVA_Float3 c(ptr);        a copy of *ptr, (0, 0, 0) for null
// Copying stays trivial, so records holding it can still be copied as bytes.

struct ORVA_Float3 {
    float x;
    float y;
    float z;

    constexpr ORVA_Float3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr ORVA_Float3(float nx, float ny, float nz) : x(nx), y(ny), z(nz) {}
    explicit ORVA_Float3(const ORVA_Float3* other);

    static ORVA_Float3 from(const ORVA_Float3* other);

    void set(float nx, float ny, float nz);
    // Writes each component whose pointer is set.
    void get(float* ox, float* oy, float* oz) const;

    ORVA_Float3 operator+(const ORVA_Float3& o) const;
    ORVA_Float3 operator-(const ORVA_Float3& o) const;
    ORVA_Float3& operator+=(const ORVA_Float3& o);
    ORVA_Float3& operator-=(const ORVA_Float3& o);
    ORVA_Float3& operator*=(float s);
    ORVA_Float3 operator*(float s) const;
    ORVA_Float3 operator-() const;
    // Flips every sign in place (0 becomes -0).
    void negate();
    // Each component within the engine tolerance of the other's.
    bool operator==(const ORVA_Float3& o) const;
    bool operator!=(const ORVA_Float3& o) const;
    // Every component truncated toward zero to 6 decimals.
    void truncateDecimals();

    // Adds other; a null pointer changes nothing.
    void add(const ORVA_Float3* other);
    // Sum of the squared single-precision differences; 0 for null.
    double squaredDistance(const ORVA_Float3* other) const;
    double distance(const ORVA_Float3* other) const;
};
