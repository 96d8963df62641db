// placeholder until the permission set lands
