// Glow: the rim of the object in the highlight colour, pulsing by mSpecular.
uniform vec4 mHighlightColor;
uniform vec4 mCameraPosition;
uniform vec4 mSpecular; // -, pulse, strength
varying vec3 worldNormal;
varying vec3 worldPosition;
varying vec2 uv0;

void main()
{
    float rim = 1.0 - abs(dot(normalize(worldNormal), normalize(mCameraPosition.xyz - worldPosition)));
    gl_FragColor = vec4(mHighlightColor.rgb, mHighlightColor.a * rim * rim * (mSpecular.z + mSpecular.y));
}
